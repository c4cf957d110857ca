// The first load of a scene file against its floor, the bare read + JSON parse of
// the same file: FirstLoad reads, parses, expands, includes level files and builds
// (objects, components, wired references) without activating; ReadParse only reads
// and parses the file; ReadParseWhole reads and parses the built content as one
// plain file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "platform/levels/level_builder.h"

namespace {

std::unique_ptr<engine::Engine> make() {
  return engine::make_headless_engine({});
}

void ReadParse(benchmark::State& state) {
  auto e = make();
  const int index = static_cast<int>(state.range(0));
  if (index >= e->catalog().size()) return state.SkipWithError("no such scene");
  state.SetLabel(e->catalog().name_at(index));
  const std::string path = e->catalog().content_dir() + "/scenes/" + e->catalog().file_at(index);
  for (auto _ : state) {
    engine::Json doc = engine::Json::parse(engine::read_scene_file(path));
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(ReadParse)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The same floor for the scene as built: templates expanded and level files
// included, written out as one plain JSON file. Templated scenes hold many times
// their file's size, and this is the parse of what the loader actually makes.
void ReadParseWhole(benchmark::State& state) {
  auto e = make();
  const int index = static_cast<int>(state.range(0));
  if (index >= e->catalog().size()) return state.SkipWithError("no such scene");
  const std::string& dir = e->catalog().content_dir();
  const std::string& file = e->catalog().file_at(index);
  engine::Json doc = engine::load_scene_document(dir + "/scenes/" + file, file);
  for (auto& hook : engine::scene_file_hooks()) hook(doc, dir, file);
  const auto path = std::filesystem::temp_directory_path() / "kerbside-bench-whole.json";
  std::ofstream(path) << doc.dump();
  state.SetLabel(e->catalog().name_at(index));
  for (auto _ : state) {
    engine::Json parsed = engine::Json::parse(engine::read_scene_file(path.string()));
    benchmark::DoNotOptimize(parsed);
  }
  std::filesystem::remove(path);
}
BENCHMARK(ReadParseWhole)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void FirstLoad(benchmark::State& state) {
  auto e = make();
  const int index = static_cast<int>(state.range(0));
  if (index >= e->catalog().size()) return state.SkipWithError("no such scene");
  state.SetLabel(e->catalog().name_at(index));
  // A catalog with nothing parsed yet for every load; its own build list is read
  // once when the game starts, not at each scene's first load, so it is made
  // outside the timing.
  std::optional<engine::SceneCatalog> fresh(std::in_place, e->catalog().content_dir());
  for (auto _ : state) {
    auto scene = fresh->build(*e, index);
    state.PauseTiming();
    scene.reset();
    fresh.emplace(e->catalog().content_dir());
    state.ResumeTiming();
  }
}
BENCHMARK(FirstLoad)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The build alone, from the parsed and expanded form a catalog keeps (what every
// load after the first costs before activation).
void SceneBuild(benchmark::State& state) {
  auto e = make();
  const int index = static_cast<int>(state.range(0));
  if (index >= e->catalog().size()) return state.SkipWithError("no such scene");
  state.SetLabel(e->catalog().name_at(index));
  e->catalog().build(*e, index);  // parses once
  for (auto _ : state) {
    auto scene = e->catalog().build(*e, index);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(SceneBuild)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// A level file's text to its objects, for long generated levels: a cargo course of
// N straight-and-bend pairs (N = 4,000 and 20,000) and a yard of 200,000 cones. The
// time per line must not grow with the lines before it.
std::string long_level(long n) {
  std::string text = "theme: long\n";
  if (n > 0) {
    // Turning one way all along, the course winds round inside the world.
    text += "road 0 -62 0 w=9\n";
    for (long i = 0; i < n; ++i) text += "straight 10\nbend 7.5 r=30\n";
    return text + "finish\n";
  }
  text += "yard -3000 -3000 3000 3000\ngoal 0 0\n";
  for (long i = 0; i < -n; ++i)
    text += "cone " + std::to_string((i * 37) % 5800 - 2900) + " " +
            std::to_string((i * 53) % 5800 - 2900) + "\n";
  return text;
}

void LevelBuild(benchmark::State& state) {
  const std::string text = long_level(state.range(0));
  state.SetLabel(state.range(0) > 0 ? std::to_string(state.range(0)) + " road pairs"
                                    : std::to_string(-state.range(0)) + " cones");
  for (auto _ : state) {
    auto level = levels::build_level(text, "levels/long.level", "Levels/Lvl1");
    benchmark::DoNotOptimize(level);
  }
}
BENCHMARK(LevelBuild)->Arg(4000)->Arg(20000)->Arg(-200000)->Unit(benchmark::kMillisecond);

}  // namespace
