// The physics step of a level in play against bare Bullet stepping the same bodies
// (the same Bullet world, with nothing of ours around it):
//   PhysicsStep     ("GamePlayParking L5", "CargoGamePlay L41") our step: scene in
//                   step, vehicles driven, contacts reported
//   BareBulletStep  (same labels) only Bullet's stepSimulation of that world
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"
#include "platform/physics/bullet_world.h"

namespace {

struct Level {
  const char* label;
  const char* scene;
  const char* level;
};
constexpr Level kLevels[] = {
    {"GamePlayParking L5", "GamePlayParking", "5"},
    {"CargoGamePlay L41", "CargoGamePlay", "41"},
};

// The level loaded and settled, the vehicle standing on its wheels.
std::unique_ptr<engine::Engine> settled(const Level& l) {
  auto& registry = engine::Registry::instance();
  registry.reset_statics();
  registry.find("MainMenu")->static_field("LevelNo")->set(l.level);
  engine::HeadlessOptions h;
  h.physics = true;
  auto e = engine::make_headless_engine(h);
  e->load_scene_now(l.scene);
  for (int i = 0; i < 120; ++i) e->frame(engine::kHeadlessFrame);
  return e;
}

void LevelPhysicsStep(benchmark::State& state, bool bare) {
  const Level& l = kLevels[state.range(0)];
  state.SetLabel(l.label);
  auto e = settled(l);
  engine::PhysicsWorld& world = *e->physics();
  for (auto _ : state) {
    if (bare)
      engine::step_bare_bullet(world, engine::Engine::kFixedStep);
    else
      world.step(*e->scene(), engine::Engine::kFixedStep, e->input());
  }
}

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("PhysicsStep", LevelPhysicsStep, false)
      ->DenseRange(0, 1)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BareBulletStep", LevelPhysicsStep, true)
      ->DenseRange(0, 1)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
