#pragma once
// Rigid bodies and colliders as scene data; the physics world simulates them.
#include <glm/glm.hpp>
#include <utility>

#include "platform/core/component.h"

namespace engine {

class Rigidbody : public Component {
 public:
  static void describe(TypeBuilder<Rigidbody>& t);
  bool shapes_physics() const override { return true; }
  // A kinematic body is held where it is: physics no longer moves it.
  bool kinematic = false;
  float mass = 1.0f;
  bool vehicle = false;  // drives as a raycast vehicle (tuning: a Vehicle beside it)
  // Surface of the body's colliders: Bullet multiplies the two sides' friction,
  // so two surfaces of 0.5 grip at 0.25; restitution 0 does not bounce.
  float friction = 0.5f;
  float restitution = 0.0f;
  glm::vec3 velocity{0.0f};
};

class Collider : public Component {
 public:
  static void describe(TypeBuilder<Collider>& t);
  bool shapes_physics() const override { return true; }
  enum class Shape { box, sphere, cylinder };
  Shape shape = Shape::box;
  glm::vec3 size{1.0f};  // full extents (box), diameter in x (sphere, cylinder)
  glm::vec3 center{0.0f};
  bool trigger = false;  // a volume: reports overlaps, does not push back
};

template <>
struct EnumNames<Collider::Shape> {
  static constexpr std::pair<const char*, Collider::Shape> names[] = {
      {"box", Collider::Shape::box},
      {"sphere", Collider::Shape::sphere},
      {"cylinder", Collider::Shape::cylinder}};
};

}  // namespace engine
