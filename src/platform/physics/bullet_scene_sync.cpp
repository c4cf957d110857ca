// The scene's colliders → Bullet collision objects: one per fixed collider or
// trigger, one compound per body; kept in step as objects come and go, change
// shape, are held or released, or are moved by code.
#include <algorithm>

#include "platform/physics/bullet_vehicles.h"
#include "platform/physics/bullet_world_impl.h"
#include "platform/physics/carried.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"

namespace engine::bullet {

namespace {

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
  p.shape = shape_kind(c.shape);
  p.size = c.size;
  p.center = c.center;
  relative_to(o, top, p.local_position, p.local_rotation);
  return p;
}

// Fixed, trigger or body: an entry never changes from one to another.
int kind(Role r) {
  return r == Role::fixed ? 0 : (r == Role::trigger || r == Role::body_trigger) ? 1 : 2;
}

float body_mass(const Rigidbody& rb) {
  return std::max(rb.mass, 0.001f);
}

}  // namespace

Entry::Entry() = default;
Entry::~Entry() = default;

struct BulletWorld::Want {
  const void* key;
  GameObject* object;
  Rigidbody* rb;
  const void* owner;
  Role role;
  std::vector<Part> parts;
};

void BulletWorld::gather(GameObject& o, std::vector<Want>& wants,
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
      wants.push_back(
          {col, &o, nullptr, rb, rb ? Role::body_trigger : Role::trigger, {make_part(*col, o, o)}});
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

bool BulletWorld::vehicle_changed(const Entry& e) const {
  if (!e.rb) return false;
  Vehicle* v = e.object->get<Vehicle>();
  return e.mass != body_mass(*e.rb) || e.is_vehicle != (e.rb->vehicle || v) || e.vehicle != v ||
         e.friction != e.rb->friction || e.restitution != e.rb->restitution ||
         (v && v->center_of_mass != e.com);
}

// What code may change on a body between steps without the scene's live set
// changing: held or released, its mass, its surface, a collider's shape.
bool BulletWorld::bodies_changed() const {
  for (const Entry* e : bodies_) {
    const Rigidbody& rb = *e->rb;
    // A Vehicle added or taken away changes the live set; its fields are read here.
    if (rb.kinematic != (e->role == Role::kinematic) || e->mass != body_mass(rb) ||
        e->friction != rb.friction || e->restitution != rb.restitution ||
        e->is_vehicle != (rb.vehicle || e->vehicle) ||
        (e->vehicle && e->vehicle->center_of_mass != e->com))
      return true;
    for (const Part& p : e->parts)
      if (p.shape != shape_kind(p.collider->shape) || p.size != p.collider->size ||
          p.center != p.collider->center || p.collider->trigger)
        return true;
  }
  return false;
}

void BulletWorld::reconcile(Scene& scene) {
  synced_live_ = scene.physics_version();
  ++syncs_;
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
  carried_.clear();
  body_triggers_.clear();
  std::vector<Entry*> fresh_loads;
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
      if (e->rb && e->object->get<Carried>()) fresh_loads.push_back(e);
    } else if (e->parts != w->parts || e->owner != w->owner ||
               (e->is_trigger() && e->role != w->role) || vehicle_changed(*e)) {
      rebuild(*e, std::move(w->parts), w->owner, w->role);
      changed = true;
    } else if (e->role != w->role) {
      switch_role(*e, w->role);
    }
    if (e->is_body()) bodies_.push_back(e);
    if (e->role == Role::body_trigger) body_triggers_.push_back(e);
    if (e->rb && e->object->get<Carried>()) carried_.push_back(e);
    // Hear of code moving what it hangs from.
    for (GameObject* o = e->object; o; o = o->parent()) o->watch_moves();
    for (const Part& p : e->parts) p.object->watch_moves();
  }
  // Switched on: a load starts on its seat (its carrier is in place by now).
  for (Entry* load : fresh_loads) seat(*load);
  hitches_.sync(*world_, bodies_, by_key_);
  if (changed) wake_all();
}

void BulletWorld::build(Entry& e, const btTransform& at, const btVector3& linear,
                        const btVector3& angular) {
  if (e.rb) {
    e.mass = body_mass(*e.rb);
    e.vehicle = e.object->get<Vehicle>();
    e.is_vehicle = e.rb->vehicle || e.vehicle;
    e.com = e.vehicle ? e.vehicle->center_of_mass : glm::vec3(0.0f);
    e.friction = e.rb->friction;
    e.restitution = e.rb->restitution;
  }
  const bool moving = e.is_body();
  btCollisionShape* shape = nullptr;
  if (moving || e.parts[0].center != glm::vec3(0.0f)) {
    e.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(e.parts.size()));
    for (const Part& p : e.parts) {
      const glm::vec3 offset = p.local_position + p.local_rotation * p.center - e.com;
      e.compound->addChildShape(btTransform(bt(p.local_rotation), bt(offset)),
                                shapes_.get(p.shape, p.size, moving));
    }
    shape = e.compound.get();
  } else {
    shape = shapes_.get(e.parts[0].shape, e.parts[0].size, false);
  }
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
  info.m_friction = e.friction;
  info.m_restitution = e.restitution;
  e.body = std::make_unique<btRigidBody>(info);
  e.body->setUserPointer(&e);
  const btTransform body_at = e.body_from_object(at);
  e.body->setWorldTransform(body_at);
  e.body->setInterpolationWorldTransform(body_at);
  apply_role(e);
  if (e.role == Role::dynamic) {
    e.body->setLinearVelocity(linear);
    e.body->setAngularVelocity(angular);
  }
  world_->addRigidBody(e.body.get(), btBroadphaseProxy::DefaultFilter,
                       btBroadphaseProxy::AllFilter);
  if (e.is_vehicle) {
    const Part* chassis = &e.parts[0];  // the body's own collider, else its first one
    for (const Part& p : e.parts)
      if (p.object == e.object) {
        chassis = &p;
        break;
      }
    e.rig = std::make_unique<VehicleRig>(
        *world_, e,
        e.vehicle ? tuning_of(*e.vehicle)
                  : default_tuning(
                        e.mass, chassis->local_position + chassis->local_rotation * chassis->center,
                        chassis->size));
  }
  remember(e);
  e.prev_position = e.last_position;
  e.prev_rotation = e.last_rotation;
}

// Flags, mass, sleeping and the vehicle's drive for the entry's role, while the
// body is out of the world.
void BulletWorld::apply_role(Entry& e) {
  btRigidBody& b = *e.body;
  const int keep = b.getCollisionFlags() &
                   ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
  b.setLinearVelocity(btVector3(0, 0, 0));
  b.setAngularVelocity(btVector3(0, 0, 0));
  b.clearForces();
  if (e.role == Role::dynamic) {
    btVector3 inertia(0, 0, 0);
    b.getCollisionShape()->calculateLocalInertia(e.mass, inertia);
    b.setMassProps(e.mass, inertia);
    b.setCollisionFlags(keep);
    // Vehicles never sleep: a parked car must answer the throttle at once.
    b.forceActivationState(e.is_vehicle ? DISABLE_DEACTIVATION : ACTIVE_TAG);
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
  if (e.rig) e.rig->set_live(e.role == Role::dynamic);
}

void BulletWorld::switch_role(Entry& e, Role role) {
  world_->removeRigidBody(e.body.get());
  e.role = role;
  // Held or released, the body starts where its object is, at rest.
  const btTransform at = e.body_from_object(world_of(*e.object));
  e.body->setWorldTransform(at);
  e.body->setInterpolationWorldTransform(at);
  apply_role(e);
  world_->addRigidBody(e.body.get(), btBroadphaseProxy::DefaultFilter,
                       btBroadphaseProxy::AllFilter);
  if (e.rig) e.rig->reset();
  remember(e);
}

void BulletWorld::rebuild(Entry& e, std::vector<Part> parts, const void* owner, Role role) {
  // Carries on as it was, unless code has just moved it.
  const bool moved = moved_by_code(e);
  const btTransform at =
      moved ? world_of(*e.object) : e.object_from_body(e.body->getWorldTransform());
  const btVector3 linear = moved ? btVector3(0, 0, 0) : e.body->getLinearVelocity();
  const btVector3 angular = moved ? btVector3(0, 0, 0) : e.body->getAngularVelocity();
  destroy(e);
  e.parts = std::move(parts);
  e.owner = owner;
  e.role = role;
  build(e, at, linear, angular);
}

void BulletWorld::destroy(Entry& e) {
  hitches_.drop(*world_, e);
  e.rig.reset();
  if (e.body) world_->removeRigidBody(e.body.get());
  e.body.reset();
  e.compound.reset();
}

void BulletWorld::clear() {
  hitches_.clear(*world_);
  for (std::size_t i = entries_.size(); i-- > 0;) destroy(*entries_[i]);
  entries_.clear();
  by_key_.clear();
  bodies_.clear();
  carried_.clear();
  body_triggers_.clear();
  contacts_.clear();
  synced_live_ = moves_seen_ = ~std::uint64_t{0};
  ++generation_;
}

// A collider that vanished or moved may have held something up.
void BulletWorld::wake_all() {
  for (Entry* e : bodies_)
    if (e->role == Role::dynamic) e->body->activate(true);
}

void BulletWorld::remember(Entry& e) {
  e.last_position = e.object->position();
  e.last_rotation = e.object->rotation();
}

bool BulletWorld::moved_by_code(const Entry& e) const {
  return e.object->position() != e.last_position || e.object->rotation() != e.last_rotation;
}

void BulletWorld::place(Entry& e, const btTransform& object_at) {
  const btTransform at = e.body_from_object(object_at);
  e.body->setWorldTransform(at);
  e.body->setInterpolationWorldTransform(at);
}

void BulletWorld::seat(Entry& load) {
  const Carried* c = load.object->get<Carried>();
  if (!c || !c->carrier) return;
  const btTransform at =
      world_of(*c->carrier) * btTransform(btQuaternion::getIdentity(), bt(c->seat));
  load.object->set_position(gl(at.getOrigin()));
  load.object->set_rotation(glm::normalize(gl(at.getRotation())));
  place(load, at);
  load.body->setLinearVelocity(btVector3(0, 0, 0));
  load.body->setAngularVelocity(btVector3(0, 0, 0));
  load.body->clearForces();
  load.body->activate(true);
  remember(load);
  load.prev_position = load.last_position;
  load.prev_rotation = load.last_rotation;
}

void BulletWorld::seat_loads_of(const GameObject* carrier) {
  for (Entry* load : carried_) {
    const Carried* c = load->object->get<Carried>();
    if (c && c->carrier == carrier) seat(*load);
  }
}

}  // namespace engine::bullet
