/*
 * Keeps one Bullet joint for each working coupling between a trailer and the body that pulls it.
 * sync compares the joints held with the bodies given, makes the ones lacking and removes those no
 * longer called for. drop and clear take joints out before their bodies are freed, since a joint
 * refers to both. After a step, publish writes each coupling's bend back to its Hitch.
 */
#include "platform/physics/bullet_hitches.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/hitch.h"
#include "platform/physics/physics.h"

namespace engine::bullet {

float relative_heading(const btTransform& a, const btTransform& b) {
  const btVector3 fa = a.getBasis().getColumn(2), fb = b.getBasis().getColumn(2);
  const float ha = std::atan2(fa.x(), fa.z()), hb = std::atan2(fb.x(), fb.z());
  // Each heading lies within ±180, so the difference can reach ±360: headings of 170 and -170 give
  // -340, which wraps to 20.
  float d = glm::degrees(hb - ha);
  while (d > 180.0f) d -= 360.0f;
  while (d < -180.0f) d += 360.0f;
  return d;
}

void Hitches::sync(btDiscreteDynamicsWorld& world, const std::vector<Entry*>& bodies,
                   const std::map<const void*, Entry*>& by_key) {
  std::vector<bool> kept(joints_.size(), false);
  for (Entry* e : bodies) {
    Hitch* h = e->object->get<Hitch>();
    // Skipping leaves an existing joint unmarked in kept, so the last loop removes it.
    if (!h || !h->enabled() || !h->tractor) continue;
    Rigidbody* pulling = h->tractor->get<Rigidbody>();
    auto it = pulling ? by_key.find(pulling) : by_key.end();
    if (it == by_key.end() || it->second == e) continue;  // the tractor is switched off
    Entry* tractor = it->second;
    auto j = std::find_if(joints_.begin(), joints_.end(), [&](const Joint& x) {
      // The body pointers are compared too, because a rebuild gives the same Entry a new
      // btRigidBody.
      return x.hitch == h && x.trailer == e && x.tractor == tractor && x.a == tractor->body.get() &&
             x.b == e->body.get();
    });
    if (j != joints_.end()) {
      kept[j - joints_.begin()] = true;
      continue;
    }
    make(world, *h, *e, *tractor);
    // make has appended a joint, so kept grows with it and the indices stay aligned.
    kept.push_back(true);
  }
  // Runs backwards so that erasing shifts only joints already looked at.
  for (std::size_t i = joints_.size(); i-- > 0;)
    if (!kept[i]) {
      world.removeConstraint(joints_[i].joint.get());
      joints_.erase(joints_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void Hitches::make(btDiscreteDynamicsWorld& world, Hitch& h, Entry& trailer, Entry& tractor) {
  // The kingpin where it is now, in both bodies' frames: the trailer stands as the
  // scene placed it, and that is the joint's straight-ahead.
  const btTransform pivot =
      world_of(*trailer.object) * btTransform(btQuaternion::getIdentity(), bt(h.coupling));
  const btTransform in_tractor = tractor.body->getWorldTransform().inverse() * pivot;
  const btTransform in_trailer = trailer.body->getWorldTransform().inverse() * pivot;
  auto joint = std::make_unique<btGeneric6DofSpring2Constraint>(*tractor.body, *trailer.body,
                                                                in_tractor, in_trailer, RO_XYZ);
  // Equal lower and upper limits lock an axis, so the kingpin cannot slide.
  joint->setLinearLowerLimit(btVector3(0, 0, 0));
  joint->setLinearUpperLimit(btVector3(0, 0, 0));
  // x is pitch, y yaw (the middle axis, short of a right angle), z roll.
  const btVector3 limit(glm::radians(h.pitch_limit), glm::radians(h.yaw_limit),
                        glm::radians(h.roll_limit));
  joint->setAngularLowerLimit(-limit);
  joint->setAngularUpperLimit(limit);
  world.addConstraint(joint.get(), true);  // true: the two never collide
  joints_.push_back(
      {&h, &trailer, &tractor, tractor.body.get(), trailer.body.get(), std::move(joint)});
}

void Hitches::drop(btDiscreteDynamicsWorld& world, const Entry& e) {
  std::erase_if(joints_, [&](Joint& j) {
    // Either end counts: a body in the middle of a chain is trailer in one joint and tractor in
    // another.
    if (j.trailer != &e && j.tractor != &e) return false;
    world.removeConstraint(j.joint.get());
    return true;
  });
}

void Hitches::clear(btDiscreteDynamicsWorld& world) {
  for (Joint& j : joints_) world.removeConstraint(j.joint.get());
  joints_.clear();
}

void Hitches::publish() const {
  for (const Joint& j : joints_)
    j.hitch->angle = relative_heading(j.a->getWorldTransform(), j.b->getWorldTransform());
}

const Entry* Hitches::tractor_of(const Entry& trailer) const {
  for (const Joint& j : joints_)
    if (j.trailer == &trailer) return j.tractor;
  return nullptr;
}

}  // namespace engine::bullet
