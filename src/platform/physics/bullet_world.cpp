#include "platform/physics/bullet_world.h"

#include <chrono>

#include "platform/physics/bullet_vehicles.h"
#include "platform/physics/bullet_world_impl.h"
#include "platform/physics/carried.h"
#include "platform/physics/chase_camera.h"
#include "platform/physics/hitch.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"

namespace engine {

namespace bullet {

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

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const auto* c0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* c1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  const Entry* a = entry_of(c0);
  const Entry* b = entry_of(c1);
  // Hitched bodies are linked by their joint and pass each other.
  return a && b && meets(*a, *b) && c0->checkCollideWith(c1);
}

BulletWorld::BulletWorld(Engine& engine) : engine_(engine) {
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
  // Friction along two directions, not only along the sliding one: with one, a
  // load standing on a moving deck slowly walks across it sideways.
  world_->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
}

BulletWorld::~BulletWorld() {
  clear();
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  config_.reset();
}

void BulletWorld::scene_loaded(Scene& scene) {
  clear();
  scene_ = &scene;
  // Bodies are built with the scene, so the first step only steps.
  reconcile(scene);
  moves_seen_ = GameObject::watched_moves();
}

void BulletWorld::scene_unloading(Scene& scene) {
  if (scene_ == &scene) {
    clear();
    scene_ = nullptr;
  }
}

void BulletWorld::step(Scene& scene, float dt, const VehicleInput& player) {
  if (scene_ != &scene) scene_loaded(scene);
  // In step by change: the collision objects are rebuilt from the scene only when
  // a collider, body or what hangs on them came or went, a body's settings
  // changed, or something they hang from moved.
  const bool moved = GameObject::watched_moves() != moves_seen_;
  if (moved || scene.physics_version() != synced_live_ || bodies_changed()) reconcile(scene);
  before_step(dt, player, moved);
  if (bullet_clock_) {
    const auto t0 = std::chrono::steady_clock::now();
    world_->stepSimulation(dt, 0);
    *bullet_clock_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  } else {
    world_->stepSimulation(dt, 0);  // exactly one step of dt
  }
  after_step(dt);
  contacts_.report(*dispatcher_, entries_, engine_, dt, generation_);
}

void BulletWorld::before_step(float dt, const VehicleInput& player, bool moved) {
  bool fixed_moved = false;
  std::vector<const GameObject*> teleported;
  // Triggers riding on a body go where the body went; the rest only when code
  // moved something.
  for (Entry* e : body_triggers_) {
    place(*e, world_of(*e->object));
    remember(*e);
  }
  for (auto& ep : entries_) {
    if (!moved) break;
    Entry& e = *ep;
    switch (e.role) {
      case Role::fixed:
        if (moved_by_code(e)) {
          place(e, world_of(*e.object));
          world_->updateSingleAabb(e.body.get());
          remember(e);
          fixed_moved = true;
        }
        break;
      case Role::body_trigger:
        break;
      case Role::trigger:
      case Role::kinematic:
        place(e, world_of(*e.object));
        e.body->setLinearVelocity(btVector3(0, 0, 0));
        e.body->setAngularVelocity(btVector3(0, 0, 0));
        remember(e);
        break;
      case Role::dynamic:
        if (moved_by_code(e)) {  // teleported: there, at rest
          place(e, world_of(*e.object));
          e.body->setLinearVelocity(btVector3(0, 0, 0));
          e.body->setAngularVelocity(btVector3(0, 0, 0));
          e.body->clearForces();
          e.body->activate(true);
          if (e.rig) e.rig->reset();
          remember(e);
          e.prev_position = e.last_position;
          e.prev_rotation = e.last_rotation;
          teleported.push_back(e.object);
        }
        break;
    }
  }
  // A carrier put somewhere new takes its load along.
  if (!carried_.empty())
    for (const GameObject* o : teleported) seat_loads_of(o);
  if (fixed_moved) wake_all();

  // Drivers first, so a trailer follows its tractor's brake of this step.
  bool told = false;
  for (Entry* e : bodies_) {
    if (!e->rig) continue;
    const Vehicle* v = e->vehicle;
    if (v && !v->powered()) continue;
    const bool itself = v && v->self_driven;
    e->rig->drive(itself ? v->control : player, dt);
    if (itself && !told) engine_.delivered(v->control);  // the drive's tape keeps this
    told = told || itself;
  }
  for (Entry* e : bodies_) {
    if (!e->rig || !e->vehicle || e->vehicle->powered()) continue;
    const Entry* tractor = hitches_.tractor_of(*e);
    const VehicleRig* pulling = tractor ? tractor->rig.get() : nullptr;
    e->rig->follow_brake(pulling ? pulling->brake_level() : 0.0f, pulling && pulling->held(), dt);
  }
}

void BulletWorld::after_step(float dt) {
  for (Entry* e : bodies_)
    if (e->rig) e->rig->after_step();
  // Scene order: a parent body is written before the bodies riding on it.
  for (Entry* e : bodies_) {
    e->prev_position = e->last_position;
    e->prev_rotation = e->last_rotation;
    if (e->role != Role::dynamic) {
      e->rb->velocity = glm::vec3(0.0f);
      continue;
    }
    const btTransform t = e->object_from_body(e->body->getWorldTransform());
    e->object->set_position(gl(t.getOrigin()));
    e->object->set_rotation(glm::normalize(gl(t.getRotation())));
    // How far it went in this step: Bullet's own velocity of a body standing on
    // raycast wheels still holds the step's pull of gravity.
    e->rb->velocity = (gl(t.getOrigin()) - e->last_position) / dt;
    remember(*e);
  }
  for (Entry* e : bodies_)
    if (e->rig) e->rig->publish(e->vehicle);
  hitches_.publish();
  moves_seen_ = GameObject::watched_moves();  // our own writes are not code moving things
}

// ---- drawing between steps ---------------------------------------------------------

bool BulletWorld::drawn_pose(const GameObject& object, float alpha, glm::vec3& position,
                             glm::quat& rotation) const {
  for (const Entry* e : bodies_) {
    if (e->object != &object) continue;
    const float a = glm::clamp(alpha, 0.0f, 1.0f);
    position = glm::mix(e->prev_position, e->last_position, a);
    rotation = glm::slerp(e->prev_rotation, e->last_rotation, a);
    return true;
  }
  return false;
}

void BulletWorld::begin_drawing(float alpha) {
  saved_.clear();
  // Chase cameras were placed for this picture already; the bodies they hang
  // from must not carry them off.
  std::vector<Saved> cameras;
  for (ChaseCamera* c : ChaseCamera::live()) {
    GameObject& o = c->game_object();
    cameras.push_back({&o, o.position(), o.rotation()});
  }
  // Parents before children (scene order), each child keeping its own local pose.
  for (Entry* e : bodies_) {
    if (e->role != Role::dynamic || e->object->position() != e->last_position) continue;
    saved_.push_back({e->object, e->object->local_position(), e->object->local_rotation()});
  }
  for (const Saved& s : saved_) {
    glm::vec3 p;
    glm::quat r;
    if (!drawn_pose(*s.object, alpha, p, r)) continue;
    s.object->set_position(p);
    s.object->set_rotation(r);
  }
  for (const Saved& c : cameras) {
    saved_.push_back({c.object, c.object->local_position(), c.object->local_rotation()});
    c.object->set_position(c.position);
    c.object->set_rotation(c.rotation);
  }
}

void BulletWorld::end_drawing() {
  // Children first, so each goes back to exactly the local pose it had.
  for (std::size_t i = saved_.size(); i-- > 0;) {
    saved_[i].object->set_local_position(saved_[i].position);
    saved_[i].object->set_local_rotation(saved_[i].rotation);
  }
  saved_.clear();
}

float BulletWorld::ray_fraction(const glm::vec3& from, const glm::vec3& to,
                                const GameObject* ignore) const {
  const Rigidbody* skip = ignore ? ignore->find_in_parents<Rigidbody>() : nullptr;
  auto it = skip ? by_key_.find(skip) : by_key_.end();
  const btCollisionObject* own = it != by_key_.end() ? it->second->body.get() : nullptr;
  struct Closest : btCollisionWorld::ClosestRayResultCallback {
    Closest(const btVector3& f, const btVector3& t, const btCollisionObject* own, const void* owner)
        : ClosestRayResultCallback(f, t), own(own), owner(owner) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (!co->hasContactResponse() || co == own) return false;
      const Entry* e = entry_of(co);
      if (e && owner && e->owner == owner) return false;
      if (e && e->is_body() && e->role == Role::dynamic) return false;  // loads, trailers
      return !own || own->checkCollideWithOverride(co);
    }
    const btCollisionObject* own;
    const void* owner;
  };
  Closest ray(bt(from), bt(to), own, skip);
  world_->rayTest(bt(from), bt(to), ray);
  return ray.hasHit() ? ray.m_closestHitFraction : 1.0f;
}

}  // namespace bullet

std::unique_ptr<PhysicsWorld> make_bullet_world(Engine& engine) {
  return std::make_unique<bullet::BulletWorld>(engine);
}

void step_bare_bullet(PhysicsWorld& world, float dt) {
  static_cast<bullet::BulletWorld&>(world).bullet().stepSimulation(dt, 0);
}

void clock_bullet_steps(PhysicsWorld& world, double* seconds) {
  static_cast<bullet::BulletWorld&>(world).clock_bullet(seconds);
}

std::uint64_t physics_syncs(const PhysicsWorld& world) {
  return static_cast<const bullet::BulletWorld&>(world).syncs();
}

}  // namespace engine
