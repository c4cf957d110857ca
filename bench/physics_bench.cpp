// The physics step of a level in play against bare Bullet stepping the same bodies
// (the same Bullet world, with nothing of ours around it):
//   PhysicsStep     ("GamePlayParking L5", "CargoGamePlay L41") our step: scene in
//                   step, vehicles driven, contacts reported
//   BareBulletStep  (same labels) only Bullet's stepSimulation of that world
//   DrivenPhysicsStep ("GamePlayParking L5", "CargoGamePlay L41", "GamePlay L1") our
//                   step in whole frames of a level being driven by the autopilot,
//                   the scene's own updates running (the driving town's blinking
//                   light, the bays opening); manual time: the physics steps only
//   DrivenBareStep  (same labels) the same driven frames, timing only Bullet's
//                   stepSimulation inside each of our steps: the same bodies in the
//                   same motion
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/self_drive.h"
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

struct DrivenLevel {
  const char* label;
  const char* scene;
  const char* level_static;  // Type.field
  const char* level;
};
constexpr DrivenLevel kDriven[] = {
    {"GamePlayParking L5", "GamePlayParking", "MainMenu.LevelNo", "5"},
    {"CargoGamePlay L41", "CargoGamePlay", "MainMenu.LevelNo", "41"},
    {"GamePlay L1", "GamePlay", "LevelSelection.LevelNo", "1"},
};

// Our world with a stopwatch round its steps, and Bullet's part of them.
class TimedWorld final : public engine::PhysicsWorld {
 public:
  explicit TimedWorld(std::unique_ptr<engine::PhysicsWorld> inner) : inner_(std::move(inner)) {
    engine::clock_bullet_steps(*inner_, &bullet);
  }
  void scene_loaded(engine::Scene& scene) override { inner_->scene_loaded(scene); }
  void scene_unloading(engine::Scene& scene) override { inner_->scene_unloading(scene); }
  void step(engine::Scene& scene, float dt, const engine::VehicleInput& player) override {
    const auto t0 = std::chrono::steady_clock::now();
    inner_->step(scene, dt, player);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++steps;
  }
  engine::PhysicsWorld& inner() { return *inner_; }
  double ours = 0.0, bullet = 0.0;
  int steps = 0;

 private:
  std::unique_ptr<engine::PhysicsWorld> inner_;
};

void DrivenStep(benchmark::State& state, bool bare) {
  const DrivenLevel& l = kDriven[state.range(0)];
  state.SetLabel(l.label);
  auto& registry = engine::Registry::instance();
  const std::string s = l.level_static;
  const auto dot = s.find('.');
  engine::HeadlessOptions h;
  h.physics = true;
  auto e = engine::make_headless_engine(h);
  auto timed = std::make_unique<TimedWorld>(engine::make_bullet_world(*e));
  TimedWorld& world = *timed;
  e->set_physics(std::move(timed));
  std::unique_ptr<engine::SelfDrive> pilot;
  int frames = 0;
  auto restart = [&] {
    pilot.reset();
    registry.reset_statics();
    registry.find(s.substr(0, dot))->static_field(s.substr(dot + 1))->set(l.level);
    e->load_scene_now(l.scene);
    for (int i = 0; i < 60; ++i) e->frame(engine::kHeadlessFrame);
    pilot = engine::make_self_drive(*e);
    frames = 0;
  };
  restart();
  const std::uint64_t syncs = engine::physics_syncs(world.inner());
  for (auto _ : state) {
    // One 50 Hz frame (one step), the vehicle driven; the drive starts over now
    // and then, and when a frame steps nothing (the level over, its panel up).
    world.ours = world.bullet = 0.0;
    world.steps = 0;
    for (int tries = 0; world.steps == 0; ++tries) {
      if (!pilot || ++frames > 1500 || tries > 2) {
        restart();
        world.ours = world.bullet = 0.0;
        world.steps = 0;
      }
      pilot->step(engine::Engine::kFixedStep);
      e->frame(engine::Engine::kFixedStep);
    }
    state.SetIterationTime(bare ? world.bullet : world.ours);
  }
  // Rebuilds of the world's objects per step (scene loads included).
  state.counters["syncs"] =
      benchmark::Counter(static_cast<double>(engine::physics_syncs(world.inner()) - syncs),
                         benchmark::Counter::kAvgIterations);
}

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("DrivenPhysicsStep", DrivenStep, false)
      ->DenseRange(0, 2)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("DrivenBareStep", DrivenStep, true)
      ->DenseRange(0, 2)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("PhysicsStep", LevelPhysicsStep, false)
      ->DenseRange(0, 1)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BareBulletStep", LevelPhysicsStep, true)
      ->DenseRange(0, 1)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
