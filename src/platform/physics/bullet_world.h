#pragma once
// The physics world on Bullet: rigid bodies and colliders of the active scene,
// contacts reported to the engine, raycast vehicles driven by VehicleInput.
#include <cstdint>
#include <memory>

#include "platform/core/engine.h"

namespace engine {

std::unique_ptr<PhysicsWorld> make_bullet_world(Engine& engine);

// Benchmarks: one step of the Bullet world underneath `world` (made by
// make_bullet_world) with nothing of ours around it, the floor our step is
// measured against.
void step_bare_bullet(PhysicsWorld& world, float dt);

// Benchmarks: from now on each step of `world` adds the seconds Bullet's own
// stepSimulation took to `*seconds` (null: no more).
void clock_bullet_steps(PhysicsWorld& world, double* seconds);

// Tests and benchmarks: how many times `world` (made by make_bullet_world) has
// gathered its collision objects from the scene again.
std::uint64_t physics_syncs(const PhysicsWorld& world);

}  // namespace engine
