#pragma once
// What the Bullet backend's parts share: conversions, the role a collision object
// plays in the scene, and the record that ties one to its scene objects.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

class Collider;
class Rigidbody;
class Vehicle;
class Hitch;
class Carried;

namespace bullet {

inline btVector3 bt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion bt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::vec3 gl(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline glm::quat gl(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform world_of(const GameObject& o) {
  return btTransform(bt(o.rotation()), bt(o.position()));
}

constexpr float kGravity = 9.81f;

// What a collision object plays in the scene; decides who meets whom.
enum class Role { fixed, trigger, body_trigger, dynamic, kinematic };

// One collider inside a collision object, with everything its shape was built from:
// when any of it changes the shape is rebuilt.
struct Part {
  Collider* collider = nullptr;
  GameObject* object = nullptr;
  int shape = 0;  // Collider::Shape
  glm::vec3 size{0.0f};
  glm::vec3 center{0.0f};
  glm::vec3 local_position{0.0f};  // of the collider's object in the body's frame
  glm::quat local_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool operator==(const Part&) const = default;
};

class VehicleRig;

struct Entry {
  std::uint64_t serial = 0;      // creation order: stable, unlike addresses
  const void* key = nullptr;     // the Rigidbody of a body, else the Collider
  GameObject* object = nullptr;  // whose transform it follows or writes
  Rigidbody* rb = nullptr;       // bodies only
  const void* owner = nullptr;   // the Rigidbody a body or body trigger belongs to
  Role role = Role::fixed;
  std::vector<Part> parts;  // compound child i is parts[i]
  float mass = 0.0f;
  float friction = 0.5f;
  float restitution = 0.0f;
  Vehicle* vehicle = nullptr;  // its tuning, or null for a plain `Rigidbody.vehicle`
  bool is_vehicle = false;
  glm::vec3 com{0.0f};  // the body's frame sits here in the object's frame

  std::unique_ptr<btCompoundShape> compound;  // the body's own arrangement of shared shapes
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<VehicleRig> rig;

  // The object's world transform as last written or read: anything else means
  // game code moved it.
  glm::vec3 last_position{0.0f};
  glm::quat last_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  // The last two stepped poses, for drawing in between.
  glm::vec3 prev_position{0.0f};
  glm::quat prev_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool wanted = false;

  Entry();
  ~Entry();
  bool is_body() const { return role == Role::dynamic || role == Role::kinematic; }
  bool is_trigger() const { return role == Role::trigger || role == Role::body_trigger; }
  GameObject* object_of_part(int index) const {
    if (parts.size() == 1) return parts[0].object;
    if (index >= 0 && index < static_cast<int>(parts.size())) return parts[index].object;
    return object;
  }
  // Body frame ↔ object frame (they differ by the centre of mass).
  btTransform body_from_object(const btTransform& object) const {
    return object * btTransform(btQuaternion::getIdentity(), bt(com));
  }
  btTransform object_from_body(const btTransform& body_t) const {
    return body_t * btTransform(btQuaternion::getIdentity(), bt(-com));
  }
};

inline const Entry* entry_of(const btCollisionObject* co) {
  return static_cast<const Entry*>(co->getUserPointer());
}

// Who meets whom. Solid fixed colliders and held bodies never meet each other;
// loose triggers meet what moves; a trigger riding on a body meets everything.
// Nothing meets the body it belongs to.
bool meets(const Entry& a, const Entry& b);

}  // namespace bullet
}  // namespace engine
