#include "platform/physics/bullet_world.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/physics/physics.h"

namespace engine {

namespace {

// ---- vehicle tuning ------------------------------------------------------------
// Forces are per kilogram of chassis so a car and a six-tonne truck drive alike.
constexpr float kSuspensionStiffness = 30.0f;   // Bullet's unit: per kg of chassis
constexpr float kSuspensionDamping = 5.5f;      // extension (~0.5 of critical)
constexpr float kSuspensionCompression = 3.3f;  // compression (~0.3 of critical)
constexpr float kSuspensionRestLength = 0.3f;   // m
constexpr float kMaxSuspensionForcePerKg = 40.0f;
constexpr float kFrictionSlip = 1.5f;         // tyre grip, about a friction coefficient
constexpr float kRollInfluence = 0.1f;        // < 1 keeps tight turns from rolling the car
constexpr float kMaxEngineForcePerKg = 4.0f;  // N/kg at full throttle, over the rear wheels
constexpr float kTopSpeed = 14.0f;            // m/s; the engine pulls no further
constexpr float kBrakeDecel = 8.0f;           // m/s² with the brake held
constexpr float kIdleDecel = 0.8f;            // m/s² rolling resistance off the throttle
constexpr float kSteeringClamp = 0.5f;        // rad at full lock
constexpr float kRideHeight = 0.15f;          // chassis floor above the ground at rest
constexpr float kGravity = 9.81f;

btVector3 bt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
btQuaternion bt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
glm::vec3 gl(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
glm::quat gl(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

btTransform world_of(const GameObject& o) {
  return btTransform(bt(o.rotation()), bt(o.position()));
}

// What a collision object plays in the scene; decides who meets whom.
enum class Role { fixed, trigger, body_trigger, dynamic, kinematic };

// One collider inside a collision object, with everything its shape was built from:
// when any of it changes the shape is rebuilt.
struct Part {
  Collider* collider = nullptr;
  GameObject* object = nullptr;
  std::string shape;
  glm::vec3 size{0.0f};
  glm::vec3 center{0.0f};
  glm::vec3 local_position{0.0f};  // of the collider's object in the body's frame
  glm::quat local_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool operator==(const Part&) const = default;
};

struct Entry {
  std::uint64_t serial = 0;      // creation order: stable, unlike addresses
  const void* key = nullptr;     // the Rigidbody of a body, else the Collider
  GameObject* object = nullptr;  // whose transform it follows or writes
  Rigidbody* rb = nullptr;       // bodies only
  const void* owner = nullptr;   // the Rigidbody a body or body trigger belongs to
  Role role = Role::fixed;
  std::vector<Part> parts;  // compound child i is parts[i]
  float mass = 0.0f;
  bool vehicle = false;

  std::vector<std::unique_ptr<btCollisionShape>> shapes;  // children first, compound last
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> car;
  bool car_in_world = false;

  // The object's world transform as last written or read: anything else means
  // game code moved it.
  glm::vec3 last_position{0.0f};
  glm::quat last_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool wanted = false;

  bool is_body() const { return role == Role::dynamic || role == Role::kinematic; }
  bool is_trigger() const { return role == Role::trigger || role == Role::body_trigger; }
  GameObject* object_of_part(int index) const {
    if (parts.size() == 1) return parts[0].object;
    if (index >= 0 && index < static_cast<int>(parts.size())) return parts[index].object;
    return object;
  }
};

const Entry* entry_of(const btCollisionObject* co) {
  return static_cast<const Entry*>(co->getUserPointer());
}

// Who meets whom. Solid fixed colliders and held bodies never meet each other;
// loose triggers meet what moves; a trigger riding on a body meets everything.
// Nothing meets the body it belongs to.
bool meets(const Entry& a, const Entry& b) {
  if (a.owner && a.owner == b.owner) return false;
  auto one_way = [](Role x, Role y) {
    switch (x) {
      case Role::dynamic:
      case Role::body_trigger:
        return true;
      case Role::kinematic:
        return y == Role::trigger;
      case Role::trigger:
        return y == Role::kinematic;
      case Role::fixed:
        return false;
    }
    return false;
  };
  return one_way(a.role, b.role) || one_way(b.role, a.role);
}

struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Entry* a = entry_of(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Entry* b = entry_of(static_cast<const btCollisionObject*>(p1->m_clientObject));
    return a && b && meets(*a, *b);
  }
};

// The default raycaster stands the wheels on trigger volumes: over a goal the
// vehicle would lose the ground. This one sees solid things only, never its own body.
class SolidGroundRaycaster final : public btVehicleRaycaster {
 public:
  SolidGroundRaycaster(btCollisionWorld& world, const void* owner) : world_(world), owner_(owner) {}

  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
      Closest(const btVector3& f, const btVector3& t, const void* owner)
          : ClosestRayResultCallback(f, t), owner(owner) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!co->hasContactResponse()) return false;
        const Entry* e = entry_of(co);
        return !(e && e->owner == owner);
      }
      const void* owner;
    };
    Closest ray(from, to, owner_);
    world_.rayTest(from, to, ray);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
  }

 private:
  btCollisionWorld& world_;
  const void* owner_;
};

constexpr int kCylinderSides = 24;

// Boxes and cylinders carry their faces, so a flat side landing on a flat side gets
// a full contact patch in one step rather than a single point that tips it over.
std::unique_ptr<btCollisionShape> primitive(const Part& p) {
  if (p.shape == "sphere") return std::make_unique<btSphereShape>(p.size.x * 0.5f);
  if (p.shape == "cylinder") {
    auto hull = std::make_unique<btConvexHullShape>();
    // Face contacts take the points as the surface, other tests add the margin
    // around them: a thin margin keeps both within millimetres of the size given.
    hull->setMargin(0.005f);
    const float r = p.size.x * 0.5f, h = p.size.y * 0.5f;
    for (int i = 0; i < kCylinderSides; ++i) {
      const float a = 2.0f * SIMD_PI * static_cast<float>(i) / kCylinderSides;
      for (float y : {-h, h}) hull->addPoint(btVector3(r * std::cos(a), y, r * std::sin(a)), false);
    }
    hull->recalcLocalAabb();
    hull->initializePolyhedralFeatures();
    return hull;
  }
  auto box = std::make_unique<btBoxShape>(bt(p.size * 0.5f));
  box->initializePolyhedralFeatures();
  return box;
}

// The collider's object relative to `top` from the local transforms, so the result
// does not drift as the body moves.
void relative_to(const GameObject& o, const GameObject& top, glm::vec3& pos, glm::quat& rot) {
  pos = glm::vec3(0.0f);
  rot = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  for (const GameObject* x = &o; x && x != &top; x = x->parent()) {
    pos = x->local_rotation() * pos + x->local_position();
    rot = x->local_rotation() * rot;
  }
}

Part make_part(Collider& c, GameObject& o, const GameObject& top) {
  Part p;
  p.collider = &c;
  p.object = &o;
  p.shape = c.shape;
  p.size = c.size;
  p.center = c.center;
  relative_to(o, top, p.local_position, p.local_rotation);
  return p;
}

struct Want {
  const void* key;
  GameObject* object;
  Rigidbody* rb;
  const void* owner;
  Role role;
  std::vector<Part> parts;
};

// A pair of collider objects in touch, identified by object and by the collision
// object each belongs to (a removed object's address may be reused).
struct Touch {
  GameObject* a;
  std::uint64_t sa;
  GameObject* b;
  std::uint64_t sb;
  bool trigger;
  auto key() const {
    return sa < sb || (sa == sb && a < b) ? std::make_tuple(sa, a, sb, b, trigger)
                                          : std::make_tuple(sb, b, sa, a, trigger);
  }
};

class BulletWorld final : public PhysicsWorld {
 public:
  explicit BulletWorld(Engine& engine) : engine_(engine) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    world_->setGravity(btVector3(0, -kGravity, 0));
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    // Fixed colliders are refreshed by hand when they move; the rest are awake.
    world_->setForceUpdateAllAabbs(false);
  }

  ~BulletWorld() override {
    clear();
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
  }

  void scene_loaded(Scene& scene) override {
    clear();
    scene_ = &scene;
  }

  void scene_unloading(Scene& scene) override {
    if (scene_ == &scene) {
      clear();
      scene_ = nullptr;
    }
  }

  void step(Scene& scene, float dt) override {
    if (scene_ != &scene) scene_loaded(scene);
    reconcile(scene);
    before_step(dt);
    world_->stepSimulation(dt, 0);  // exactly one step of dt
    after_step();
    report_contacts();
  }

 private:
  // ---- the scene's colliders → collision objects ---------------------------------

  void gather(GameObject& o, std::vector<Want>& wants,
              std::map<const void*, std::size_t>& body_at) {
    // A body takes its place where its object is, so a body riding on another is
    // written back after it (see after_step) wherever their colliders sit.
    if (Rigidbody* own = o.get<Rigidbody>(); own && !body_at.count(own)) {
      body_at.emplace(own, wants.size());
      wants.push_back({own, &o, own, own, own->kinematic ? Role::kinematic : Role::dynamic, {}});
    }
    for (auto& c : o.components()) {
      auto* col = dynamic_cast<Collider*>(c.get());
      if (!col || !col->enabled()) continue;
      Rigidbody* rb = o.find_in_parents<Rigidbody>();
      if (col->trigger) {
        wants.push_back({col,
                         &o,
                         nullptr,
                         rb,
                         rb ? Role::body_trigger : Role::trigger,
                         {make_part(*col, o, o)}});
      } else if (rb) {
        wants[body_at.at(rb)].parts.push_back(make_part(*col, o, rb->game_object()));
      } else {
        wants.push_back({col, &o, nullptr, nullptr, Role::fixed, {make_part(*col, o, o)}});
      }
    }
    for (std::size_t i = 0; i < o.children().size(); ++i) {
      GameObject& child = *o.children()[i];
      if (child.active_self()) gather(child, wants, body_at);
    }
  }

  void reconcile(Scene& scene) {
    std::vector<Want> wants;
    std::map<const void*, std::size_t> body_at;
    gather(scene.root(), wants, body_at);
    std::erase_if(wants,
                  [](const Want& w) { return w.parts.empty(); });  // a body with no solid collider

    for (auto& e : entries_) e->wanted = false;
    std::vector<std::pair<Want*, Entry*>> matched;
    for (Want& w : wants) {
      auto it = by_key_.find(w.key);
      Entry* e = it == by_key_.end() ? nullptr : it->second;
      // Same component on the same object, the same kind of thing: keep it (a
      // kinematic switch or a changed shape is handled below); else it is new.
      if (e && !e->wanted && e->object == w.object && kind(e->role) == kind(w.role)) {
        e->wanted = true;
        matched.emplace_back(&w, e);
      } else {
        matched.emplace_back(&w, nullptr);
      }
    }

    // Gone first: their keys may be taken by what comes next.
    bool changed = false;  // something may have lost its support
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i]->wanted) continue;
      destroy(*entries_[i]);
      by_key_.erase(entries_[i]->key);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }

    bodies_.clear();
    for (auto& [w, e] : matched) {
      if (!e) {
        auto fresh = std::make_unique<Entry>();
        e = fresh.get();
        e->serial = ++next_serial_;
        e->key = w->key;
        e->object = w->object;
        e->rb = w->rb;
        e->owner = w->owner;
        e->role = w->role;
        e->parts = std::move(w->parts);
        build(*e, world_of(*e->object), btVector3(0, 0, 0), btVector3(0, 0, 0));
        by_key_[e->key] = e;
        entries_.push_back(std::move(fresh));
      } else if (e->parts != w->parts || e->owner != w->owner ||
                 (e->is_trigger() && e->role != w->role) ||
                 (e->rb && (e->mass != body_mass(*e->rb) || e->vehicle != e->rb->vehicle))) {
        rebuild(*e, std::move(w->parts), w->owner, w->role);
        changed = true;
      } else if (e->role != w->role) {
        switch_role(*e, w->role);
      }
      if (e->is_body()) bodies_.push_back(e);
    }
    if (changed) wake_all();
  }

  // Fixed, trigger or body: an entry never changes from one to another.
  static int kind(Role r) {
    return r == Role::fixed ? 0 : (r == Role::trigger || r == Role::body_trigger) ? 1 : 2;
  }

  static float body_mass(const Rigidbody& rb) { return std::max(rb.mass, 0.001f); }

  void build(Entry& e, const btTransform& at, const btVector3& linear, const btVector3& angular) {
    if (e.is_body() || e.parts[0].center != glm::vec3(0.0f)) {
      auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(e.parts.size()));
      for (const Part& p : e.parts) {
        e.shapes.push_back(primitive(p));
        const glm::vec3 offset = p.local_position + p.local_rotation * p.center;
        compound->addChildShape(btTransform(bt(p.local_rotation), bt(offset)),
                                e.shapes.back().get());
      }
      e.shapes.push_back(std::move(compound));
    } else {
      e.shapes.push_back(primitive(e.parts[0]));
    }
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, e.shapes.back().get());
    e.body = std::make_unique<btRigidBody>(info);
    e.body->setUserPointer(&e);
    e.body->setWorldTransform(at);
    e.body->setInterpolationWorldTransform(at);
    if (e.rb) {
      e.mass = body_mass(*e.rb);
      e.vehicle = e.rb->vehicle;
    }
    apply_role(e);
    if (e.role == Role::dynamic) {
      e.body->setLinearVelocity(linear);
      e.body->setAngularVelocity(angular);
    }
    world_->addRigidBody(e.body.get(), btBroadphaseProxy::DefaultFilter,
                         btBroadphaseProxy::AllFilter);
    if (e.vehicle) add_vehicle(e);
    remember(e);
  }

  // Flags, mass, sleeping and the vehicle's drive for the entry's role, while the
  // body is out of the world.
  void apply_role(Entry& e) {
    btRigidBody& b = *e.body;
    const int keep = b.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                               btCollisionObject::CF_STATIC_OBJECT |
                                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.clearForces();
    if (e.role == Role::dynamic) {
      btVector3 inertia(0, 0, 0);
      b.getCollisionShape()->calculateLocalInertia(e.mass, inertia);
      b.setMassProps(e.mass, inertia);
      b.setCollisionFlags(keep);
      b.forceActivationState(e.vehicle ? DISABLE_DEACTIVATION : ACTIVE_TAG);
      b.setDeactivationTime(0.0f);
    } else {
      b.setMassProps(0.0f, btVector3(0, 0, 0));
      switch (e.role) {
        case Role::fixed:
          b.setCollisionFlags(keep | btCollisionObject::CF_STATIC_OBJECT);
          break;
        case Role::kinematic:
          // Moved by its object every step: awake, never asleep.
          b.setCollisionFlags(keep | btCollisionObject::CF_KINEMATIC_OBJECT);
          b.forceActivationState(DISABLE_DEACTIVATION);
          break;
        default:
          b.setCollisionFlags(keep | btCollisionObject::CF_KINEMATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
          b.forceActivationState(DISABLE_DEACTIVATION);
          break;
      }
    }
    b.updateInertiaTensor();
    // A held vehicle does not drive, and its wheels would push on a body of no mass.
    if (e.car && e.car_in_world != (e.role == Role::dynamic)) {
      if (e.car_in_world)
        world_->removeAction(e.car.get());
      else
        world_->addAction(e.car.get());
      e.car_in_world = !e.car_in_world;
    }
  }

  void switch_role(Entry& e, Role role) {
    world_->removeRigidBody(e.body.get());
    e.role = role;
    // Held or released, the body starts where its object is, at rest.
    const btTransform at = world_of(*e.object);
    e.body->setWorldTransform(at);
    e.body->setInterpolationWorldTransform(at);
    apply_role(e);
    world_->addRigidBody(e.body.get(), btBroadphaseProxy::DefaultFilter,
                         btBroadphaseProxy::AllFilter);
    if (e.car) e.car->resetSuspension();
    remember(e);
  }

  void rebuild(Entry& e, std::vector<Part> parts, const void* owner, Role role) {
    // Carries on as it was, unless code has just moved it.
    const bool moved = moved_by_code(e);
    const btTransform at = moved ? world_of(*e.object) : e.body->getWorldTransform();
    const btVector3 linear = moved ? btVector3(0, 0, 0) : e.body->getLinearVelocity();
    const btVector3 angular = moved ? btVector3(0, 0, 0) : e.body->getAngularVelocity();
    destroy(e);
    e.parts = std::move(parts);
    e.owner = owner;
    e.role = role;
    build(e, at, linear, angular);
  }

  void destroy(Entry& e) {
    if (e.car_in_world) world_->removeAction(e.car.get());
    e.car_in_world = false;
    if (e.body) world_->removeRigidBody(e.body.get());
    e.car.reset();
    e.raycaster.reset();
    e.body.reset();
    while (!e.shapes.empty()) e.shapes.pop_back();  // compound before its children
  }

  void clear() {
    for (std::size_t i = entries_.size(); i-- > 0;) destroy(*entries_[i]);
    entries_.clear();
    by_key_.clear();
    bodies_.clear();
    touching_.clear();
    ++generation_;
  }

  // A collider that vanished or moved may have held something up.
  void wake_all() {
    for (Entry* e : bodies_)
      if (e->role == Role::dynamic) e->body->activate(true);
  }

  void remember(Entry& e) {
    e.last_position = e.object->position();
    e.last_rotation = e.object->rotation();
  }

  bool moved_by_code(const Entry& e) const {
    return e.object->position() != e.last_position || e.object->rotation() != e.last_rotation;
  }

  void place(Entry& e) {
    const btTransform at = world_of(*e.object);
    e.body->setWorldTransform(at);
    e.body->setInterpolationWorldTransform(at);
  }

  // ---- vehicles ----------------------------------------------------------------

  void add_vehicle(Entry& e) {
    // Wheels go at the corners of the body's own collider (else its first one).
    const Part* chassis = &e.parts[0];
    for (const Part& p : e.parts)
      if (p.object == e.object) {
        chassis = &p;
        break;
      }
    const glm::vec3 c = chassis->local_position + chassis->local_rotation * chassis->center;
    const glm::vec3 half = chassis->size * 0.5f;
    const float radius = std::clamp(0.5f * half.y, 0.3f, 0.6f);
    const float sag = kGravity / (4.0f * kSuspensionStiffness);  // each wheel carries a quarter
    const float above_floor =
        std::clamp(kSuspensionRestLength - sag + radius - kRideHeight, 0.0f, 2.0f * half.y);
    const float y = c.y - half.y + above_floor;
    const float x = std::max(half.x - 0.15f, 0.1f);
    const float z = std::max(half.z - 1.2f * radius, 0.1f);

    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = kSuspensionStiffness;
    tuning.m_suspensionDamping = kSuspensionDamping;
    tuning.m_suspensionCompression = kSuspensionCompression;
    tuning.m_maxSuspensionTravelCm = kSuspensionRestLength * 100.0f;
    tuning.m_frictionSlip = kFrictionSlip;
    tuning.m_maxSuspensionForce = kMaxSuspensionForcePerKg * e.mass;

    e.raycaster = std::make_unique<SolidGroundRaycaster>(*world_, e.owner);
    e.car = std::make_unique<btRaycastVehicle>(tuning, e.body.get(), e.raycaster.get());
    e.car->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    const glm::vec3 corners[4] = {
        {x, y, c.z + z}, {-x, y, c.z + z}, {x, y, c.z - z}, {-x, y, c.z - z}};
    for (int i = 0; i < 4; ++i) {
      btWheelInfo& w =
          e.car->addWheel(bt(corners[i]), down, axle, kSuspensionRestLength, radius, tuning, i < 2);
      w.m_rollInfluence = kRollInfluence;
    }
    if (e.role == Role::dynamic) {
      world_->addAction(e.car.get());
      e.car_in_world = true;
    }
  }

  void drive(Entry& e, float dt) {
    btRaycastVehicle& car = *e.car;
    float force = 0.0f, brake = 0.0f, steer = 0.0f;
    if (e.role == Role::dynamic) {
      const VehicleInput& in = engine_.input();
      const float throttle = std::clamp(in.throttle, -1.0f, 1.0f);
      steer = std::clamp(in.steer, -1.0f, 1.0f) * kSteeringClamp;
      const float speed = car.getCurrentSpeedKmHour() / 3.6f;  // + forward
      const float per_wheel = e.mass * dt / 4.0f;              // impulse per m/s² per wheel
      if (in.brake) {
        brake = kBrakeDecel * per_wheel;
      } else if (throttle != 0.0f) {
        if (speed * throttle < 0.0f || std::abs(speed) < kTopSpeed)
          force = throttle * kMaxEngineForcePerKg * e.mass / 2.0f;
      } else {
        brake = kIdleDecel * per_wheel;
      }
    }
    for (int i = 0; i < 4; ++i) {
      car.applyEngineForce(i >= 2 ? force : 0.0f, i);
      car.setBrake(brake, i);
      car.setSteeringValue(i < 2 ? steer : 0.0f, i);
    }
  }

  // ---- one step ------------------------------------------------------------------

  void before_step(float dt) {
    bool fixed_moved = false;
    for (auto& ep : entries_) {
      Entry& e = *ep;
      switch (e.role) {
        case Role::fixed:
          if (moved_by_code(e)) {
            place(e);
            world_->updateSingleAabb(e.body.get());
            remember(e);
            fixed_moved = true;
          }
          break;
        case Role::trigger:
        case Role::body_trigger:
        case Role::kinematic:
          place(e);
          e.body->setLinearVelocity(btVector3(0, 0, 0));
          e.body->setAngularVelocity(btVector3(0, 0, 0));
          remember(e);
          break;
        case Role::dynamic:
          if (moved_by_code(e)) {  // teleported: there, at rest
            place(e);
            e.body->setLinearVelocity(btVector3(0, 0, 0));
            e.body->setAngularVelocity(btVector3(0, 0, 0));
            e.body->clearForces();
            e.body->activate(true);
            if (e.car) e.car->resetSuspension();
            remember(e);
          }
          break;
      }
      if (e.car) drive(e, dt);
    }
    if (fixed_moved) wake_all();
  }

  void after_step() {
    // Scene order: a parent body is written before the bodies riding on it.
    for (Entry* e : bodies_) {
      if (e->role != Role::dynamic) {
        e->rb->velocity = glm::vec3(0.0f);
        continue;
      }
      const btTransform& t = e->body->getWorldTransform();
      e->object->set_position(gl(t.getOrigin()));
      e->object->set_rotation(glm::normalize(gl(t.getRotation())));
      e->rb->velocity = gl(e->body->getLinearVelocity());
      remember(*e);
    }
  }

  // ---- contacts ------------------------------------------------------------------

  void report_contacts() {
    std::vector<Touch> now;
    std::set<decltype(Touch{}.key())> seen;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
      btPersistentManifold* pm = dispatcher_->getManifoldByIndexInternal(m);
      const Entry* ea = entry_of(pm->getBody0());
      const Entry* eb = entry_of(pm->getBody1());
      if (!ea || !eb) continue;
      for (int p = 0; p < pm->getNumContacts(); ++p) {
        const btManifoldPoint& pt = pm->getContactPoint(p);
        if (pt.getDistance() > 0.0f) continue;
        Touch t{ea->object_of_part(pt.m_index0), ea->serial, eb->object_of_part(pt.m_index1),
                eb->serial, ea->is_trigger() || eb->is_trigger()};
        if (t.a == t.b) continue;
        if (seen.insert(t.key()).second) now.push_back(t);
      }
    }

    // New pairs in the order Bullet found them, gone ones in the order they began.
    std::vector<Touch> began, ended;
    std::set<decltype(Touch{}.key())> before;
    for (const Touch& t : touching_) before.insert(t.key());
    for (const Touch& t : now)
      if (!before.count(t.key())) began.push_back(t);
    for (const Touch& t : touching_)
      if (!seen.count(t.key()) && still_there(t)) ended.push_back(t);
    touching_ = std::move(now);

    // The hooks may switch objects off or ask for another scene; what they switch
    // off is taken out at the next step's reconcile.
    const std::uint64_t generation = generation_;
    for (const Touch& t : ended) {
      if (generation_ != generation) return;
      if (!t.a->active() || !t.b->active()) continue;
      engine_.trigger_exit(*t.a, *t.b);
    }
    for (const Touch& t : began) {
      if (generation_ != generation) return;
      if (!t.a->active() || !t.b->active()) {
        // Not heard, so not begun: if the object comes back in touch it enters anew.
        forget(t);
        continue;
      }
      if (t.trigger)
        engine_.trigger_enter(*t.a, *t.b);
      else
        engine_.collision_enter(*t.a, *t.b);
    }
  }

  // A pair whose object lost its collision object since the last step is dropped
  // without an exit: the object may be gone for good, and one that was switched off
  // did not leave the volume (its components are disabled and would not hear it).
  bool still_there(const Touch& t) const {
    auto has = [&](GameObject* o, std::uint64_t serial) {
      for (const auto& e : entries_)
        if (e->serial == serial)
          for (const Part& p : e->parts)
            if (p.object == o) return true;
      return false;
    };
    return has(t.a, t.sa) && has(t.b, t.sb);
  }

  void forget(const Touch& t) {
    const auto k = t.key();
    std::erase_if(touching_, [&](const Touch& x) { return x.key() == k; });
  }

  Engine& engine_;
  PairFilter filter_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Entry>> entries_;  // creation order
  std::map<const void*, Entry*> by_key_;         // lookup only, never walked
  std::vector<Entry*> bodies_;                   // scene order
  std::vector<Touch> touching_;
  std::uint64_t next_serial_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace

std::unique_ptr<PhysicsWorld> make_bullet_world(Engine& engine) {
  return std::make_unique<BulletWorld>(engine);
}

}  // namespace engine
