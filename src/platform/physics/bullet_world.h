#pragma once
// The physics world on Bullet: rigid bodies and colliders of the active scene,
// contacts reported to the engine, raycast vehicles driven by VehicleInput.
#include <memory>

#include "platform/core/engine.h"

namespace engine {

std::unique_ptr<PhysicsWorld> make_bullet_world(Engine& engine);

}  // namespace engine
