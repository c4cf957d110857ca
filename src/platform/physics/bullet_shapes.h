#pragma once
// Collision shapes shared by kind and size: a level of a hundred equal cones holds
// one cone shape. Shapes live as long as the world, so bodies rebuilt on a reload
// find theirs ready.
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/physics/physics.h"

namespace engine::bullet {

enum ShapeKind { kBox = 0, kSphere = 1, kCylinder = 2 };
int shape_kind(Collider::Shape shape);

class ShapeCache {
 public:
  // `moving`: the shape of a body, which gets face data so a flat side landing on
  // a flat side rests on a full patch at once; fixed boxes do without (the
  // box-box test needs none, and it costs more than the rest of the build).
  btCollisionShape* get(int kind, const glm::vec3& size, bool moving);
  std::size_t size() const { return shapes_.size(); }

 private:
  std::map<std::tuple<int, float, float, float, bool>, std::unique_ptr<btCollisionShape>> shapes_;
};

}  // namespace engine::bullet
