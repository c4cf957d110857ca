// The game logic of one headless frame (no physics, no drawing) in each scene as a
// player meets it, and the same frame over an empty scene: the floor, what the
// engine's frame costs before any scene content.
//   build/bench/kerbside_bench --benchmark_filter=LogicFrame
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"

namespace {

struct Case {
  const char* label;
  const char* content;  // null: the game's own
  const char* scene;
  const char* level_static;  // Type.field set before the load, or null
  const char* level;
};

constexpr Case kCases[] = {
    {"Empty", KERBSIDE_SOURCE_DIR "/bench/content", "Empty", nullptr, nullptr},
    {"MM", nullptr, "MM", nullptr, nullptr},
    {"GamePlayParking L1", nullptr, "GamePlayParking", "MainMenu.LevelNo", "1"},
    {"GamePlayParking L5", nullptr, "GamePlayParking", "MainMenu.LevelNo", "5"},
    {"CargoGamePlay L41", nullptr, "CargoGamePlay", "MainMenu.LevelNo", "41"},
    {"GamePlay L1", nullptr, "GamePlay", "LevelSelection.LevelNo", "1"},
    {"LevelSelection", nullptr, "LevelSelection", nullptr, nullptr},
    {"Store", nullptr, "Store", nullptr, nullptr},
};

void LogicFrame(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  state.SetLabel(c.label);
  auto& registry = engine::Registry::instance();
  registry.reset_statics();
  if (c.level_static) {
    const std::string s = c.level_static;
    const auto dot = s.find('.');
    registry.find(s.substr(0, dot))->static_field(s.substr(dot + 1))->set(c.level);
  }
  engine::HeadlessOptions h;
  if (c.content) h.content_dir = c.content;
  auto e = engine::make_headless_engine(h);
  e->load_scene_now(c.scene);
  // Past the start and the first routines' waits, as a level is while it is played.
  for (int i = 0; i < 120; ++i) e->frame(engine::kHeadlessFrame);
  for (auto _ : state) e->frame(engine::kHeadlessFrame);
}
BENCHMARK(LogicFrame)
    ->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
