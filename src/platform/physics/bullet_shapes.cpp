#include "platform/physics/bullet_shapes.h"

#include <cmath>

namespace engine::bullet {

namespace {

constexpr int kCylinderSides = 24;

std::unique_ptr<btCollisionShape> make(int kind, const glm::vec3& size, bool moving) {
  if (kind == kSphere) return std::make_unique<btSphereShape>(size.x * 0.5f);
  if (kind == kCylinder) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Face contacts take the points as the surface, other tests add the margin
    // around them: a thin margin keeps both within millimetres of the size given.
    hull->setMargin(0.005f);
    const float r = size.x * 0.5f, h = size.y * 0.5f;
    for (int i = 0; i < kCylinderSides; ++i) {
      const float a = 2.0f * SIMD_PI * static_cast<float>(i) / kCylinderSides;
      for (float y : {-h, h}) hull->addPoint(btVector3(r * std::cos(a), y, r * std::sin(a)), false);
    }
    hull->recalcLocalAabb();
    hull->initializePolyhedralFeatures();
    return hull;
  }
  auto box = std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f);
  if (moving) box->initializePolyhedralFeatures();
  return box;
}

}  // namespace

int shape_kind(Collider::Shape shape) {
  switch (shape) {
    case Collider::Shape::sphere:
      return kSphere;
    case Collider::Shape::cylinder:
      return kCylinder;
    case Collider::Shape::box:
      break;
  }
  return kBox;
}

btCollisionShape* ShapeCache::get(int kind, const glm::vec3& size, bool moving) {
  // Spheres and cylinders are the same either way.
  if (kind != kBox) moving = true;
  auto key = std::make_tuple(kind, size.x, size.y, size.z, moving);
  auto it = shapes_.find(key);
  if (it == shapes_.end()) it = shapes_.emplace(key, make(kind, size, moving)).first;
  return it->second.get();
}

}  // namespace engine::bullet
