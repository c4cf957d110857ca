#pragma once
// Trailer couplings: each active Hitch joins its trailer's body to its tractor's
// with a six-axis joint, locked in place and limited in yaw, pitch and roll, and
// the two bodies stop colliding with each other.
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/physics/bullet_common.h"

namespace engine::bullet {

class Hitches {
 public:
  // After the bodies are in step with the scene: joints made for new couplings,
  // remade for rebuilt bodies, dropped for those gone.
  void sync(btDiscreteDynamicsWorld& world, const std::vector<Entry*>& bodies,
            const std::map<const void*, Entry*>& by_key);
  // Before `e`'s body leaves the world.
  void drop(btDiscreteDynamicsWorld& world, const Entry& e);
  void clear(btDiscreteDynamicsWorld& world);
  // The hitch angles, after a step.
  void publish() const;
  // The body pulling `trailer`, or null.
  const Entry* tractor_of(const Entry& trailer) const;
  bool empty() const { return joints_.empty(); }

 private:
  struct Joint {
    Hitch* hitch;
    Entry* trailer;
    Entry* tractor;
    btRigidBody* a;
    btRigidBody* b;
    std::unique_ptr<btGeneric6DofSpring2Constraint> joint;
  };
  void make(btDiscreteDynamicsWorld& world, Hitch& h, Entry& trailer, Entry& tractor);

  std::vector<Joint> joints_;
};

// The heading of `b` about the up axis relative to `a`'s, in degrees (-180 … 180),
// + when b points to a's right.
float relative_heading(const btTransform& a, const btTransform& b);

}  // namespace engine::bullet
