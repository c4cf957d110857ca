// The desktop frame of each scene, drawn off screen: game logic with physics, the
// 3D view and the interface, finished on the GPU (glFinish) before the clock stops,
// so a software renderer's queued work is counted in the frame that made it.
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 build/bench/kerbside_render_bench
//       [--size 1280x720] [--frames 120] [--scene NAME] [--shots DIR] [--seed N] [--ab]
// --shots writes each scene's last frame to DIR/<label>.png, to look at; --seed
// seeds the scenes' random draws (the driving mode's look among them). --scene takes
// a label below or any level of a mode's scene ("GamePlay L20", "CargoGamePlay L50").
// --ab is for trying a change: the environment variable KERBSIDE_AB is "0" and "1"
// on alternate frames, and each scene gets a second line "ab LABEL a_ms X b_ms Y
// ratio Z" (the medians of the two sets of frames). Code under trial reads the
// variable and takes its other way on "1": both ways then share the same seconds
// of this machine, whose speed drifts by up to 2x over minutes, so a few per cent
// show that runs one after the other cannot.
// "GamePlayParking L5 +N cones" is parking level 5 with N more static cones (a
// copy of the content in a temporary folder, the level file given rows of `cones`
// in front of the vehicle), for the cost of each visible object.
// One line per scene: "frame LABEL median_ms X p90_ms Y empty_ms Z cpu_ms W
// logic_ms A view_ms B ui_ms C" (Z: the same frame of a scene that holds only a
// camera, so the window's own cost shows; W: CPU time of all threads per frame;
// A, B, C: the parts of a frame timed one by one), then "load_ms L first_ms F": the
// scene's load (with physics) and its first frame, in this process (see the README
// for whole-process start times).
#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"
#include "platform/physics/bullet_world.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_components.h"
#include "platform/ui/ui_renderer.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUp = 30;

// What a player would see in each scene: the mode's scenes at a level (as the grids
// set it), the rest as they open.
struct Case {
  const char* label;
  const char* scene;
  const char* level_static;  // Type.field set before the load, or null
  const char* level;
  int extra_cones = 0;  // parking only: static cones added to the level file
};
constexpr Case kCases[] = {
    {"Splash", "Splash", nullptr, nullptr},
    {"MM", "MM", nullptr, nullptr},
    {"GamePlayParking L1", "GamePlayParking", "MainMenu.LevelNo", "1"},
    {"GamePlayParking L5", "GamePlayParking", "MainMenu.LevelNo", "5"},
    {"GamePlayParking L5 +300 cones", "GamePlayParking", "MainMenu.LevelNo", "5", 300},
    {"GamePlayParking L5 +1200 cones", "GamePlayParking", "MainMenu.LevelNo", "5", 1200},
    {"GamePlayParking L5 +2400 cones", "GamePlayParking", "MainMenu.LevelNo", "5", 2400},
    {"CargoGamePlay L41", "CargoGamePlay", "MainMenu.LevelNo", "41"},
    {"GamePlay L1", "GamePlay", "LevelSelection.LevelNo", "1"},
    // The heaviest level of each mode (the most CPU a frame, over all levels).
    {"GamePlayParking L8", "GamePlayParking", "MainMenu.LevelNo", "8"},
    {"CargoGamePlay L45", "CargoGamePlay", "MainMenu.LevelNo", "45"},
    {"GamePlay L50", "GamePlay", "LevelSelection.LevelNo", "50"},
    {"LevelSelection", "LevelSelection", nullptr, nullptr},
    {"Store", "Store", nullptr, nullptr},
};

bool set_static(const std::string& name, const std::string& value) {
  const auto dot = name.find('.');
  const engine::TypeInfo* type = engine::Registry::instance().find(name.substr(0, dot));
  const engine::StaticInfo* s = type ? type->static_field(name.substr(dot + 1)) : nullptr;
  return s && s->set(value);
}

// The process's CPU time (every thread, the rasteriser's too): a figure that a
// busy machine disturbs far less than the wall clock.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v, double q = 0.5) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// A copy of the content whose parking level 5 has `cones` more static cones, in
// rows a metre apart across the yard in front of where the vehicle starts (it
// starts at x -8, z -26, facing a little right of +z). Returns the folder, or
// empty (with `error`) when it cannot be written.
std::string content_with_cones(int cones, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir =
      fs::temp_directory_path(ec) /
      ("kerbside-bench-cones-" + std::to_string(getpid()) + "-" + std::to_string(cones));
  fs::remove_all(dir, ec);
  fs::copy(engine::default_content_dir(), dir, fs::copy_options::recursive, ec);
  if (ec) {
    *error = "cannot copy the content to " + dir.string() + ": " + ec.message();
    return "";
  }
  std::ofstream level(dir / "levels" / "parking" / "05.level", std::ios::app);
  constexpr int kAcross = 29;  // x -22 to 6
  for (int row = 0, left = cones; left > 0; ++row, left -= kAcross) {
    const int n = std::min(left, kAcross);
    level << "cones -22 " << (-20 + row) << ' ' << (-22 + n - 1) << ' ' << (-20 + row) << " n=" << n
          << " name=BenchCones" << row << '\n';
  }
  if (!level.flush()) {
    *error = "cannot write " + (dir / "levels" / "parking" / "05.level").string();
    return "";
  }
  return dir.string();
}

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  int width = 1280, height = 720, frames = 120;
  unsigned long long seed = 0;
  bool ab = false;
  std::string only, shots;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "render_bench: --size wants WxH\n");
        return 2;
      }
    } else if (a == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
      if (frames <= 0) {
        std::fprintf(stderr, "render_bench: --frames wants a positive number\n");
        return 2;
      }
    } else if (a == "--scene" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--shots" && i + 1 < argc) {
      shots = argv[++i];
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--ab") {
      ab = true;
    } else {
      std::fprintf(
          stderr,
          "usage: kerbside_render_bench [--size WxH] [--frames N] [--scene LABEL] [--shots DIR] "
          "[--seed N] [--ab]\n");
      return 2;
    }
  }

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "render_bench: %s\n", SDL_GetError());
    return 1;
  }
  Window win;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  win.window = SDL_CreateWindow("Kerbside bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_OPENGL);
  if (win.window) win.context = SDL_GL_CreateContext(win.window);
  if (!win.context) {
    std::fprintf(stderr, "render_bench: no OpenGL ES 3 context: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_MakeCurrent(win.window, win.context);
  SDL_GL_SetSwapInterval(0);

  engine::GlRenderer renderer;
  engine::UiRenderer ui;
  std::string error;
  renderer.init();
  if (!ui.init(kFont, &error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("# %s, %dx%d, %d frames after %d; LP_NUM_THREADS=%s\n",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)), width, height, frames,
              kWarmUp, std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "(unset)");

  using Clock = std::chrono::steady_clock;
  double clock = 0.0;
  std::vector<glm::vec4> covered;  // what the interface paints over, as the game passes it
  // Whole frames as the game draws them; with `split`, the GPU is waited for after
  // each part, so the parts' medians show where a frame goes.
  struct Times {
    std::vector<double> frame, cpu, logic, view, ui;
    double first = 0.0;  // the scene's first frame: textures, meshes and pixel code made
  };
  auto timed_frames = [&](engine::Engine& eng, engine::Scene* fixed, bool split) {
    Times t;
    auto since = [](Clock::time_point a) {
      return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    };
    for (int f = 0; f < kWarmUp + frames; ++f) {
      const bool keep = f >= kWarmUp;
      if (ab) setenv("KERBSIDE_AB", f % 2 ? "1" : "0", 1);
      const double c0 = cpu_ms();
      const auto t0 = Clock::now();
      if (!fixed) eng.frame(kFrame);
      engine::Scene& s = fixed ? *fixed : *eng.scene();
      clock += kFrame;
      if (split && keep) t.logic.push_back(since(t0));
      auto t1 = Clock::now();
      // As the game does: the interface laid out first, so the view skips what it covers.
      ui.prepare(s, eng.ads(), width, height, clock, &covered);
      renderer.render(s, width, height, ui.hides_view(s, width, height), covered);
      if (split) glFinish();
      if (split && keep) t.view.push_back(since(t1));
      t1 = Clock::now();
      ui.present();
      renderer.end_frame(true);
      if (split && keep) t.ui.push_back(since(t1));
      SDL_GL_SwapWindow(win.window);
      if (f == 0) t.first = since(t0);
      if (keep) t.frame.push_back(since(t0));
      if (keep) t.cpu.push_back(cpu_ms() - c0);
    }
    return t;
  };

  // --scene "GamePlay L20": any level of a mode's scene, set as its cases set theirs.
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  std::string level_label, level_number;
  if (const auto sp = only.rfind(" L");
      sp != std::string::npos && sp + 2 < only.size() &&
      only.find_first_not_of("0123456789", sp + 2) == std::string::npos) {
    const std::string scene = only.substr(0, sp);
    for (const Case& c : kCases)
      if (c.level_static && scene == c.scene && only != c.label) {
        level_label = only;
        level_number = only.substr(sp + 2);
        cases = {{level_label.c_str(), c.scene, c.level_static, level_number.c_str()}};
        break;
      }
  }
  int failures = 0;
  for (const Case& c : cases) {
    if (!only.empty() && only != c.label && only != c.scene) continue;
    engine::Registry::instance().reset_statics();
    if (c.level_static && !set_static(c.level_static, c.level)) {
      std::fprintf(stderr, "render_bench: no static %s\n", c.level_static);
      ++failures;
      continue;
    }
    engine::HeadlessOptions options;
    options.seed = seed;
    // The copy of the content, removed once the scene is loaded (or not).
    struct RemovedAfter {
      std::string dir;
      void clear() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        dir.clear();
      }
      ~RemovedAfter() { clear(); }
    } cones_dir;
    if (c.extra_cones > 0) {
      std::string why;
      cones_dir.dir = content_with_cones(c.extra_cones, &why);
      if (cones_dir.dir.empty()) {
        std::fprintf(stderr, "render_bench: %s\n", why.c_str());
        ++failures;
        continue;
      }
      options.content_dir = cones_dir.dir;
    }
    auto eng = engine::make_headless_engine(options);
    eng->set_physics(engine::make_bullet_world(*eng));
    const auto load_start = Clock::now();
    try {
      eng->load_scene_now(c.scene);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "render_bench: %s: %s\n", c.scene, e.what());
      ++failures;
      continue;
    }
    const double load_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - load_start).count();
    cones_dir.clear();  // the scene is read: the copy is done with
    const Times whole = timed_frames(*eng, nullptr, false);
    if (!renderer.error().empty()) {
      std::fprintf(stderr, "render_bench: %s\n", renderer.error().c_str());
      return 1;
    }
    const std::vector<double>& times = whole.frame;
    const Times parts = timed_frames(*eng, nullptr, true);
    if (!shots.empty()) {
      std::string file = shots + "/" + c.label + ".png";
      std::replace(file.begin() + static_cast<long>(shots.size()) + 1, file.end(), ' ', '_');
      engine::Scene& s = *eng->scene();
      ui.prepare(s, eng->ads(), width, height, clock, &covered);
      renderer.render(s, width, height, ui.hides_view(s, width, height), covered);
      ui.present();
      if (!engine::write_screenshot(file, width, height))
        std::fprintf(stderr, "render_bench: cannot write %s\n", file.c_str());
    }

    // The same frame with nothing in it but a camera.
    engine::Scene empty(*eng, "Empty", -1);
    empty.add_object("Camera").add<engine::Camera>();
    const std::vector<double> bare = timed_frames(*eng, &empty, false).frame;
    std::string label = c.label;
    std::replace(label.begin(), label.end(), ' ', '_');
    std::printf(
        "frame %-20s median_ms %6.2f p90_ms %6.2f empty_ms %5.2f cpu_ms %6.2f logic_ms %5.2f "
        "view_ms %5.2f ui_ms %5.2f load_ms %6.2f first_ms %6.2f\n",
        label.c_str(), median(times), median(times, 0.9), median(bare), median(whole.cpu),
        median(parts.logic), median(parts.view), median(parts.ui), load_ms, whole.first);
    if (ab) {
      std::vector<double> a, b;
      for (std::size_t i = 0; i < times.size(); ++i)
        ((kWarmUp + i) % 2 ? b : a).push_back(times[i]);
      std::printf("ab %-20s a_ms %6.2f b_ms %6.2f ratio %.3f\n", label.c_str(), median(a),
                  median(b), median(b) / median(a));
    }
    std::fflush(stdout);
  }
  return failures ? 1 : 0;
}
