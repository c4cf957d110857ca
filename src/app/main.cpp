// kerbside: the game, or with --headless the deterministic runtime for tests.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"
#include "platform/headless/scenario_runner.h"

namespace {

void usage() {
  std::puts(
      "usage: kerbside [--scene NAME] [--data-dir DIR] [--content DIR]\n"
      "       kerbside --headless --scenario FILE [FILE…] [--data-dir DIR] [--verbose]\n"
      "       kerbside --headless [--scene NAME] [--frames N] [--seed N] [--data-dir DIR]\n"
      "\n"
      "  --scene NAME     start in scene NAME instead of the first of the build list\n"
      "  --data-dir DIR   where stored settings live (default: $KERBSIDE_DATA_DIR,\n"
      "                   else $XDG_DATA_HOME/kerbside, else ~/.local/share/kerbside)\n"
      "  --content DIR    the game's content folder (scenes/build.json)\n"
      "  --headless       no window and no sound; fixed 1/60 s frames\n"
      "  --scenario FILE  run scenario files and exit 1 if any expectation fails");
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false, verbose = false;
  std::vector<std::string> scenarios;
  std::string scene, data_dir, content_dir;
  long frames = 600;
  unsigned long long seed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* flag) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kerbside: %s needs a value\n", flag);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--headless") headless = true;
    else if (a == "--verbose") verbose = true;
    else if (a == "--scenario") {
      scenarios.push_back(value("--scenario"));
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) scenarios.push_back(argv[++i]);
    } else if (a == "--scene") scene = value("--scene");
    else if (a == "--data-dir") data_dir = value("--data-dir");
    else if (a == "--content") content_dir = value("--content");
    else if (a == "--frames") frames = std::stol(value("--frames"));
    else if (a == "--seed") seed = std::stoull(value("--seed"));
    else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else {
      std::fprintf(stderr, "kerbside: unknown option %s\n", a.c_str());
      usage();
      return 2;
    }
  }

  try {
    if (!scenarios.empty()) {
      engine::ScenarioOptions opt;
      opt.content_dir = content_dir;
      opt.data_dir = data_dir;
      opt.verbose = verbose;
      return engine::run_scenarios(scenarios, opt);
    }
    if (!headless) {
      std::fprintf(stderr,
                   "kerbside: the desktop window is not built yet. Run a scene headless instead:\n"
                   "  kerbside --headless --scene MM --frames 600 --verbose\n");
      return 2;
    }
    engine::HeadlessOptions h;
    h.content_dir = content_dir;
    h.data_dir = data_dir.empty() ? engine::default_data_dir() : data_dir;
    h.seed = seed;
    auto eng = engine::make_headless_engine(h);
    eng->log().set_echo(true);
    if (scene.empty()) eng->load_scene_now(0);
    else eng->load_scene_now(scene);
    for (long f = 0; f < frames && !eng->device().quit_requested(); ++f)
      eng->frame(engine::kHeadlessFrame);
    std::printf("ran %ld frames; scene %s\n", frames, eng->scene()->name().c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kerbside: %s\n", e.what());
    return 1;
  }
}
