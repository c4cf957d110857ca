// Figures of the game measured against what they are built from, in one run:
//   MapLookups48      the floor of SettingsReads48: 48 lookups in a std::map
//   BareSqliteWrite   the floor of SettingsWrite: one upsert on bare SQLite with the
//                     store's journal and sync
//   DurableWritePair  both of them in turns, one write each per iteration, in the
//                     same folder: a synced write's cost drifts with the disk from
//                     second to second, so only writes made side by side compare
//                     (counters "ours_us", "bare_us": medians)
//   PhysicsFrame      a headless frame with physics (the realtime factor's input)
//   ReloadFirstStep   a scene reload and the frame after it, physics on
//   GrowthLogic       a logic frame over N static boxes, active or under an
//                     inactive parent (labels "Boxes N", "Inactive boxes N")
//   PhysicsStep       one 50 Hz step of our world over the N boxes ("Boxes N") …
//   BareBulletStep    … and of a bare Bullet world holding the same boxes
//   FirstStep         the first step after the scene with N boxes is loaded
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"

namespace {

namespace fs = std::filesystem;

void MapLookups48(benchmark::State& state) {
  std::map<std::string, int> m;
  for (int n = 1; n <= 50; ++n) m["level" + std::to_string(n)] = n == 5;
  const std::string keys[] = {"level1", "level2", "level3", "level4", "level5", "level6"};
  for (auto _ : state) {
    int open = 0;
    for (int i = 0; i < 48; ++i)
      if (m.find(keys[i % 6])->second == 1) ++open;
    benchmark::DoNotOptimize(open);
  }
}
BENCHMARK(MapLookups48);

// A bare SQLite store opened as the game opens its own: the same journal, sync,
// table and statement.
struct BareStore {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  int v = 0;
  explicit BareStore(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return;
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value "
                 "INTEGER NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(db,
                       "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO "
                       "UPDATE SET value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  }
  bool write() {
    sqlite3_bind_text(st, 1, "level7", -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, ++v & 1);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    return ok;
  }
  ~BareStore() {
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
};

void BareSqliteWrite(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "kerbside-bench-bare-sqlite";
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    BareStore b(dir / "settings.db");
    if (!b.st) {
      state.SkipWithError("cannot open a database");
      return;
    }
    for (auto _ : state)
      if (!b.write()) state.SkipWithError("write failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BareSqliteWrite)->Unit(benchmark::kMicrosecond);

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void DurableWritePair(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "kerbside-bench-write-pair";
  fs::remove_all(dir);
  fs::create_directories(dir / "bare");
  std::vector<double> ours, bare;
  {
    BareStore b(dir / "bare" / "settings.db");
    if (!b.st) {
      state.SkipWithError("cannot open a bare database");
      return;
    }
    engine::HeadlessOptions h;
    h.data_dir = (dir / "game").string();
    auto e = engine::make_headless_engine(h);
    int v = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
      // Turn about which goes first, so neither always follows the other's sync.
      const bool ours_first = (v & 2) != 0;
      for (int k = 0; k < 2; ++k) {
        const auto t0 = Clock::now();
        if ((k == 0) == ours_first) {
          e->settings().set("level7", ++v & 1);
          ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        } else {
          if (!b.write()) state.SkipWithError("bare write failed");
          bare.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
      }
    }
  }
  fs::remove_all(dir);
  state.counters["ours_us"] = median_of(ours);
  state.counters["bare_us"] = median_of(bare);
}
BENCHMARK(DurableWritePair)->Unit(benchmark::kMicrosecond);

struct Level {
  const char* label;
  const char* scene;
  const char* level_static;
  const char* level;
};
constexpr Level kPhysicsLevels[] = {
    {"GamePlayParking L1", "GamePlayParking", "MainMenu.LevelNo", "1"},
    {"CargoGamePlay L41", "CargoGamePlay", "MainMenu.LevelNo", "41"},
};

std::unique_ptr<engine::Engine> open_level(const Level& l, bool physics,
                                           const std::string& content = "") {
  auto& registry = engine::Registry::instance();
  registry.reset_statics();
  if (l.level_static) {
    const std::string s = l.level_static;
    const auto dot = s.find('.');
    registry.find(s.substr(0, dot))->static_field(s.substr(dot + 1))->set(l.level);
  }
  engine::HeadlessOptions h;
  h.physics = physics;
  h.content_dir = content;
  auto e = engine::make_headless_engine(h);
  e->load_scene_now(l.scene);
  return e;
}

void PhysicsFrame(benchmark::State& state) {
  const Level& l = kPhysicsLevels[state.range(0)];
  state.SetLabel(l.label);
  auto e = open_level(l, true);
  for (int i = 0; i < 60; ++i) e->frame(engine::kHeadlessFrame);
  for (auto _ : state) e->frame(engine::kHeadlessFrame);
}
BENCHMARK(PhysicsFrame)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void ReloadFirstStep(benchmark::State& state) {
  const Level& l = kPhysicsLevels[state.range(0)];
  state.SetLabel(l.label);
  auto e = open_level(l, true);
  e->frame(engine::kHeadlessFrame);
  for (auto _ : state) {
    e->load_scene_now(l.scene);
    // A 50 Hz frame: exactly one physics step, the first of the new scene.
    e->frame(engine::Engine::kFixedStep);
  }
}
BENCHMARK(ReloadFirstStep)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A content folder with one scene per size: N static boxes on a grid, all active
// ("BoxesN") or all under one inactive parent ("InactiveN").
const std::string& growth_content() {
  static const std::string dir = [] {
    const fs::path d = fs::temp_directory_path() / "kerbside-bench-growth";
    fs::create_directories(d / "scenes");
    std::ofstream build(d / "scenes" / "build.json");
    build << "[";
    bool first = true;
    for (int n : {30, 300, 3000}) {
      for (bool inactive : {false, true}) {
        const std::string name = (inactive ? "Inactive" : "Boxes") + std::to_string(n);
        build << (first ? "" : ",") << "{\"name\": \"" << name << "\", \"file\": \"" << name
              << ".json\"}";
        first = false;
        std::ofstream scene(d / "scenes" / (name + ".json"));
        scene << "{\"objects\": [{\"name\": \"Boxes\", \"active\": "
              << (inactive ? "false" : "true") << ", \"children\": [";
        for (int i = 0; i < n; ++i)
          scene << (i ? "," : "") << "{\"name\": \"Box" << i << "\", \"position\": ["
                << (i % 60) * 2 << ", 0.5, " << (i / 60) * 2
                << "], \"components\": [{\"type\": \"Collider\", \"size\": [1, 1, 1]}]}";
        scene << "]}]}";
      }
    }
    build << "]";
    return d.string();
  }();
  return dir;
}

void GrowthLogic(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool inactive = state.range(1) != 0;
  const std::string scene = (inactive ? "Inactive" : "Boxes") + std::to_string(n);
  state.SetLabel((inactive ? "Inactive boxes " : "Boxes ") + std::to_string(n));
  engine::HeadlessOptions h;
  h.content_dir = growth_content();
  auto e = engine::make_headless_engine(h);
  e->load_scene_now(scene);
  e->frame(engine::kHeadlessFrame);
  for (auto _ : state) e->frame(engine::kHeadlessFrame);
}
BENCHMARK(GrowthLogic)->ArgsProduct({{30, 300, 3000}, {0, 1}})->Unit(benchmark::kMicrosecond);

std::unique_ptr<engine::Engine> boxes_with_physics(int n) {
  engine::HeadlessOptions h;
  h.content_dir = growth_content();
  h.physics = true;
  auto e = engine::make_headless_engine(h);
  e->load_scene_now("Boxes" + std::to_string(n));
  return e;
}

void PhysicsStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  state.SetLabel("Boxes " + std::to_string(n));
  auto e = boxes_with_physics(n);
  auto step = [&] { e->physics()->step(*e->scene(), engine::Engine::kFixedStep, e->input()); };
  step();
  for (auto _ : state) step();
}
BENCHMARK(PhysicsStep)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

void FirstStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  state.SetLabel("Boxes " + std::to_string(n));
  auto e = boxes_with_physics(n);
  for (auto _ : state) {
    state.PauseTiming();
    e->load_scene_now("Boxes" + std::to_string(n));
    state.ResumeTiming();
    e->physics()->step(*e->scene(), engine::Engine::kFixedStep, e->input());
  }
}
BENCHMARK(FirstStep)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// The same boxes (one shared unit-box shape, static) in Bullet with nothing else.
void BareBulletStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  state.SetLabel("Boxes " + std::to_string(n));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  for (int i = 0; i < n; ++i) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(
        btVector3(static_cast<float>((i % 60) * 2), 0.5f, static_cast<float>((i / 60) * 2)));
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &box);
    info.m_startWorldTransform = t;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
  }
  world.stepSimulation(engine::Engine::kFixedStep, 0);
  for (auto _ : state) world.stepSimulation(engine::Engine::kFixedStep, 0);
  for (auto& b : bodies) world.removeRigidBody(b.get());
}
BENCHMARK(BareBulletStep)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
