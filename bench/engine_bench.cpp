// Costs the game relies on being small: the per-frame reads of stored settings, a
// scene reload from the parsed form, and a frame of a loaded scene.
//   build/bench/kerbside_bench [--benchmark_filter=…]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "state/keys.h"

namespace {

std::unique_ptr<engine::Engine> make(const std::string& data_dir = "") {
  engine::HeadlessOptions h;
  h.data_dir = data_dir;
  return engine::make_headless_engine(h);
}

// The level grids read 48 keys every frame.
void SettingsReads48(benchmark::State& state) {
  auto e = make();
  auto keys = kerbside::keys::resolve_level_keys(e->settings());
  e->settings().set(keys[5], 1);
  for (auto _ : state) {
    int open = 0;
    for (int n = 1; n <= 49; ++n)
      if (n != 40 && e->settings().get(keys[n]) == 1) ++open;
    benchmark::DoNotOptimize(open);
  }
}
BENCHMARK(SettingsReads48);

// A committed write on the real store (what a completed level costs).
void SettingsWrite(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "kerbside-bench-settings";
  std::filesystem::remove_all(dir);
  {
    auto e = make(dir.string());
    int v = 0;
    for (auto _ : state) e->settings().set("level7", ++v & 1);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(SettingsWrite)->Unit(benchmark::kMicrosecond);

// Build, activate and tear down each scene of the build list (Replay / Next).
void SceneReload(benchmark::State& state) {
  auto e = make();
  const int index = static_cast<int>(state.range(0));
  if (index >= e->catalog().size()) {
    state.SkipWithError("no such scene");
    return;
  }
  try {
    e->load_scene_now(index);  // the first load parses the file
  } catch (const std::exception& ex) {
    state.SkipWithError(ex.what());
    return;
  }
  state.SetLabel(e->catalog().name_at(index));
  for (auto _ : state) e->load_scene_now(index);
}
BENCHMARK(SceneReload)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// One headless frame of each scene once it is running.
void Frame(benchmark::State& state) {
  auto e = make();
  const int index = static_cast<int>(state.range(0));
  try {
    e->load_scene_now(index);
  } catch (const std::exception& ex) {
    state.SkipWithError(ex.what());
    return;
  }
  state.SetLabel(e->catalog().name_at(index));
  e->frame(engine::kHeadlessFrame);
  for (auto _ : state) e->frame(engine::kHeadlessFrame);
}
BENCHMARK(Frame)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
