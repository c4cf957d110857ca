// kerbside: the game, or with --headless the deterministic runtime for tests.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/level_launch.h"
#include "app/overview_route.h"
#include "app/replay_file.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"
#include "platform/headless/scenario_runner.h"
#include "platform/levels/overview.h"
#include "state/game_modes.h"
#if KERBSIDE_HAS_DESKTOP
#include "platform/desktop/desktop_runtime.h"
#endif

namespace {

// Printed for --help and after an unknown option, on standard output in both cases, while the
// error line itself goes to standard error. The level ranges here are typed by hand, whereas
// --list-levels prints them from modes::kAll, so a change to the mode table needs this text edited
// too. The last line has no newline because puts adds one.
void usage() {
  std::puts(
      "usage: kerbside [--scene NAME] [--level N] [--data-dir DIR] [--content DIR] [--size WxH]\n"
      "                [--frames N [--screenshot FILE]] [--script FILE] [--note-first-frame]\n"
      "       kerbside --headless --scenario FILE [FILE...] [--content DIR] [--data-dir DIR]\n"
      "                [--verbose]\n"
      "       kerbside --headless [--scene NAME] [--level N] [--frames N] [--seed N] [--physics]\n"
      "                [--data-dir DIR] [--content DIR]\n"
      "       kerbside [--headless] --replay FILE [--content DIR]\n"
      "       kerbside --overview MODE LEVEL FILE [--content DIR]\n"
      "\n"
      "  --scene NAME     start in scene NAME instead of the first of the build list\n"
      "                   (GamePlay is the driving mode; a mode scene opens its first level)\n"
      "  --level N        open level N: 1-40 parking, 41-50 cargo; with --scene GamePlay\n"
      "                   a driving level 1-50 (--list-levels: each mode's levels)\n"
      "  --data-dir DIR   where stored settings live (default: $KERBSIDE_DATA_DIR,\n"
      "                   else $XDG_DATA_HOME/kerbside, else ~/.local/share/kerbside)\n"
      "  --content DIR    the game's content folder (scenes/build.json)\n"
      "  --headless       no window and no sound; fixed 1/60 s frames\n"
      "  --physics        with --headless --scene: simulate with the physics world\n"
      "  --seed N         with --headless: seed the random source (default 0)\n"
      "  --scenario FILE  run scenario files and exit 1 if any expectation fails\n"
      "  --verbose        with --scenario: echo the game's log and each command\n"
      "  --size WxH       the window's size (default: the last one, else 1280x720);\n"
      "                   wider than tall\n"
      "  --frames N       stop after N frames of 1/60 s (tests, pictures; headless: 600)\n"
      "  --screenshot F   with --frames: write the last frame to F as PNG\n"
      "  --replay FILE    play FILE's drive in the window; with --headless, drive it and\n"
      "                   exit 0 when it finishes as recorded (time and stars), else 1\n"
      "  --note-first-frame  with a window: print \"kerbside: first frame shown\" to\n"
      "                   standard error once the first frame is on screen (to time a start)\n"
      "  --script FILE    with a window: scripted input, one line per event, applied\n"
      "                   before frame FRAME (counted from 0):\n"
      "                     FRAME click X Y   a left click at a point of the 1280x720 canvas\n"
      "                     FRAME tap X Y     the same point touched\n"
      "                     FRAME key NAME    a key press (SDL key names: Return, Escape, W)\n"
      "                     FRAME down NAME   a key held from this frame...\n"
      "                     FRAME up NAME     ...until this one\n"
      "                     FRAME blur        the window loses focus (the game holds)\n"
      "                     FRAME focus       the window has it back\n"
      "                     FRAME size W H    the window is resized (taller than wide holds)\n"
      "                     FRAME autopilot   the autopilot drives the level from here\n"
      "  --overview MODE LEVEL FILE  draw level LEVEL of MODE (parking, cargo, driving)\n"
      "                   from above to FILE as PNG, set up as the game starts it,\n"
      "                   with the route the autopilot drives through it\n"
      "  --list-levels    print each mode's levels, one line a mode:\n"
      "                   MODE FIRST LAST SCENE Type.LevelNo VEHICLE\n"
      "  --help           this text\n"
      "\n"
      "In the window: F11 toggles fullscreen; the size and fullscreen are remembered.");
}

// What the command line asked for.
struct Options {
  // physics only reaches run_headless; a headless replay turns the physics world on by itself.
  bool headless = false, verbose = false, physics = false;
  std::vector<std::string> scenarios;
  std::string scene, data_dir, content_dir, screenshot, script, replay;
  // Either empty or filled with at least three entries, since a missing one ends the run during
  // parsing; run_overview indexes 0 to 2 without checking.
  std::vector<std::string> overview;  // MODE LEVEL FILE
  // This default serves headless runs. A window looks at frames_given first and gets 0 when the
  // option was absent, so it does not stop by itself after 600 frames.
  long frames = 600;
  bool frames_given = false;
  int width = 1280, height = 720;
  unsigned long long seed = 0;
  // 0 means no --level was given; plan_launch relies on that to choose a mode's first level.
  int level = 0;
  bool size_given = false, note_first_frame = false;
};

// Negative so that it cannot be mistaken for the codes parse stops with, which are 0 and 2.
constexpr int kGoOn = -1;

// Reads the command line into *o. kGoOn, or the exit code to stop with (after
// --help, --list-levels or a mistake, said on the terminal).
int parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument whatever it looks like and moves i past it, so the loop does not
    // read it again as an option. When nothing follows it exits the process directly, so callers
    // need no error path.
    auto value = [&](const char* flag) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kerbside: %s needs a value\n", flag);
        std::exit(2);
      }
      return argv[++i];
    };
    // A number that is not one ends the run with a message, not an abort.
    auto number = [&](const char* flag) -> long long {
      const std::string v = value(flag);
      char* end = nullptr;
      // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
      // otherwise refuse a good number.
      errno = 0;
      const long long n = std::strtoll(v.c_str(), &end, 10);
      // For "12x" end stops at the x, so the text is refused. Empty text leaves end on the
      // terminator and would pass as 0, hence its own test. Negative numbers are refused here for
      // all the options that use this helper.
      if (v.empty() || *end != '\0' || errno == ERANGE || n < 0) {
        std::fprintf(stderr, "kerbside: %s wants a whole number, not \"%s\"\n", flag, v.c_str());
        std::exit(2);
      }
      return n;
    };
    if (a == "--headless")
      o->headless = true;
    else if (a == "--physics")
      o->physics = true;
    else if (a == "--verbose")
      o->verbose = true;
    else if (a == "--scenario") {
      o->scenarios.push_back(value("--scenario"));
      // Further files are taken until an argument starts with two dashes: "--scenario a.scn b.scn
      // --verbose" collects two files and leaves --verbose to the main loop.
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
        o->scenarios.push_back(argv[++i]);
    } else if (a == "--scene")
      o->scene = value("--scene");
    else if (a == "--data-dir")
      o->data_dir = value("--data-dir");
    else if (a == "--content")
      o->content_dir = value("--content");
    else if (a == "--frames") {
      o->frames = static_cast<long>(number("--frames"));
      o->frames_given = true;
    } else if (a == "--replay")
      o->replay = value("--replay");
    else if (a == "--screenshot")
      o->screenshot = value("--screenshot");
    else if (a == "--script")
      o->script = value("--script");
    else if (a == "--note-first-frame")
      o->note_first_frame = true;
    else if (a == "--size") {
      const std::string v = value("--size");
      // sscanf writes straight into the options, so a half-read size may already have replaced the
      // defaults; that does no harm because a failed check ends the run. A square size such as
      // 800x800 passes the next test, 720x1280 does not.
      if (std::sscanf(v.c_str(), "%dx%d", &o->width, &o->height) != 2 || o->width <= 0 ||
          o->height <= 0) {
        std::fprintf(stderr, "kerbside: --size wants WxH, e.g. 1280x720\n");
        return 2;
      }
      // The game is laid out for a landscape screen; a portrait one is refused.
      if (o->height > o->width) {
        std::fprintf(stderr, "kerbside: --size %s is taller than wide; the game plays wide\n",
                     v.c_str());
        return 2;
      }
      o->size_given = true;
    } else if (a == "--level") {
      const long long n = number("--level");
      // Only the range across all modes is tested here, which also makes the cast to int below
      // lossless. Whether the level fits the scene is left to plan_launch: 45 alone means a cargo
      // level, and 45 with --scene GamePlay a driving one.
      if (n < kerbside::modes::kFirstLevel || n > kerbside::modes::kLastLevel) {
        std::fprintf(stderr, "kerbside: --level wants a level from %d to %d, not %lld\n",
                     kerbside::modes::kFirstLevel, kerbside::modes::kLastLevel, n);
        return 2;
      }
      o->level = static_cast<int>(n);
    } else if (a == "--overview") {
      // Each text names the values up to the one being read, so the message shows where the
      // command broke off: "--overview parking" reports that "--overview MODE LEVEL" needs a
      // value.
      for (const char* what :
           {"--overview MODE", "--overview MODE LEVEL", "--overview MODE LEVEL FILE"})
        o->overview.push_back(value(what));
    } else if (a == "--seed")
      o->seed = static_cast<unsigned long long>(number("--seed"));
    else if (a == "--list-levels") {
      // The listing ends parsing at once, so options after it are not read, though a mistake
      // before it still wins.
      for (const kerbside::modes::Mode& m : kerbside::modes::kAll)
        std::printf("%s %d %d %s %s.LevelNo %s\n", m.name, m.first, m.last, m.scene, m.level_owner,
                    m.vehicle);
      return 0;
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else {
      std::fprintf(stderr, "kerbside: unknown option %s\n", a.c_str());
      usage();
      return 2;
    }
  }
  return kGoOn;
}

// --overview MODE LEVEL FILE: a level drawn from above with the autopilot's route.
int run_overview(const Options& o) {
  char* end = nullptr;
  const long which = std::strtol(o.overview[1].c_str(), &end, 10);
  // The same two tests as for other numbers: trailing characters leave end short of the
  // terminator, and an empty argument has to be caught separately.
  if (*end != '\0' || o.overview[1].empty()) {
    std::fprintf(stderr, "kerbside: --overview wants a level number, not \"%s\"\n",
                 o.overview[1].c_str());
    return 2;
  }
  const std::string dir = o.content_dir.empty() ? engine::default_content_dir() : o.content_dir;
  // The route is worked out first because the picture is drawn with its points and its note.
  const kerbside::OverviewRoute route =
      kerbside::autopilot_route(dir, o.overview[0], static_cast<int>(which));
  const std::string fault = levels::write_overview(dir, o.overview[0], static_cast<int>(which),
                                                   o.overview[2], route.points, route.note);
  // write_overview reports failure through its text; an empty string means the picture was
  // written.
  if (!fault.empty()) {
    std::fprintf(stderr, "kerbside: --overview: %s\n", fault.c_str());
    return 1;
  }
  return 0;
}

// --scenario FILE…: the scenarios, exit 1 if any expectation fails.
int run_scenario_files(const Options& o) {
  // Tests the option as typed and not the launch plan, because the plan also carries a level when
  // only --scene named a mode's scene.
  if (o.level != 0) {
    std::fprintf(stderr, "kerbside: --level opens a scene; a scenario picks its own\n");
    return 2;
  }
  engine::ScenarioOptions opt;
  opt.content_dir = o.content_dir;
  // Passed on as given, even when empty; unlike the other headless runs, no default data folder is
  // filled in here.
  opt.data_dir = o.data_dir;
  opt.verbose = o.verbose;
  return engine::run_scenarios(o.scenarios, opt);
}

// The game in its window.
int run_window(const Options& o, const kerbside::LevelLaunch& launch) {
#if KERBSIDE_HAS_DESKTOP
  engine::DesktopOptions d;
  d.scene = launch.scene;
  // Has to precede run_desktop, which loads the first scene.
  kerbside::hand_over_level(launch);
  // --replay FILE: the window opens the replay's level and drives it with its inputs.
  std::optional<engine::Replay> watch;
  if (!o.replay.empty()) {
    std::string why;
    watch = kerbside::replay_to_watch(
        o.replay, o.content_dir.empty() ? engine::default_content_dir() : o.content_dir, &why);
    if (!watch) {
      std::fprintf(stderr, "kerbside: replay %s: %s\n", o.replay.c_str(), why.c_str());
      return 1;
    }
    // The replay's own scene replaces the one planned from the command line.
    d.scene = watch->scene;
    // Holds a reference to the local watch, which stays valid because run_desktop is called before
    // this function returns.
    d.on_start = [&watch](engine::Engine& e) { kerbside::arm_replay(e, *watch); };
  }
  d.on_exit = [&launch](engine::Engine& e) {
    // An empty line means the launch named no level or its scene is not a mode's, and then nothing
    // is printed.
    if (const std::string line = kerbside::describe_level(e, launch); !line.empty())
      std::printf("%s\n", line.c_str());
  };
  d.data_dir = o.data_dir;
  d.content_dir = o.content_dir;
  d.width = o.width;
  d.height = o.height;
  d.size_given = o.size_given;
  d.frames = o.frames_given ? o.frames : 0;
  d.screenshot = o.screenshot;
  d.script = o.script;
  d.note_first_frame = o.note_first_frame;
  // frames is 0 both without --frames and with "--frames 0", so either is refused: there would be
  // no last frame to save. The check sits after the replay is read, so a bad replay file is
  // reported first.
  if (!d.screenshot.empty() && d.frames <= 0) {
    std::fprintf(stderr, "kerbside: --screenshot needs --frames N\n");
    return 2;
  }
  return engine::run_desktop(d);
#else
  (void)o;
  (void)launch;
  std::fprintf(stderr,
               "kerbside: this build has no window. Run a scene headless instead:\n"
               "  kerbside --headless --scene MM --frames 600 --verbose\n");
  return 2;
#endif
}

// --headless: a scene for a number of fixed frames, its log on the terminal.
int run_headless(const Options& o, const kerbside::LevelLaunch& launch) {
  engine::HeadlessOptions h;
  h.content_dir = o.content_dir;
  h.data_dir = o.data_dir.empty() ? engine::default_data_dir() : o.data_dir;
  h.seed = o.seed;
  h.physics = o.physics;
  auto eng = engine::make_headless_engine(h);
  eng->log().set_echo(true);
  // The level must be in its field before either load below, since the scene sets itself up from
  // it.
  kerbside::hand_over_level(launch);
  // An empty name stands for the build list's first scene, which is loaded by its index.
  if (launch.scene.empty())
    eng->load_scene_now(0);
  else
    eng->load_scene_now(launch.scene);
  // The default of 600 frames at 1/60 s makes 10 s of game time. The game can end the loop sooner
  // by asking to quit, and with 0 frames the scene is loaded but not stepped.
  for (long f = 0; f < o.frames && !eng->device().quit_requested(); ++f)
    eng->frame(engine::kHeadlessFrame);
  std::printf("ran %ld frames; scene %s\n", o.frames, eng->scene()->name().c_str());
  if (const std::string line = kerbside::describe_level(*eng, launch); !line.empty())
    std::printf("%s\n", line.c_str());
  return 0;
}

// --headless --replay FILE: the drive again, and whether it finished as recorded.
int run_replay(const Options& o) {
  engine::HeadlessOptions h;
  h.content_dir = o.content_dir;
  h.data_dir = o.data_dir.empty() ? engine::default_data_dir() : o.data_dir;
  h.seed = o.seed;
  // Set whatever the command line says, so --physics makes no difference to a replay.
  h.physics = true;
  auto eng = engine::make_headless_engine(h);
  // Quiet unless --verbose is given, while a plain headless run always echoes its log.
  eng->log().set_echo(o.verbose);
  // The result of the check becomes the exit code of the program.
  return kerbside::check_replay_file(*eng, o.replay);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int rc = parse(argc, argv, &o); rc != kGoOn) return rc;
  kerbside::LevelLaunch launch;
  // Runs before any mode is chosen, so a scene and level that do not go together stop the program
  // with 2 even when --overview or --scenario is present.
  if (std::string error; !plan_launch(o.scene, o.level, &launch, &error)) {
    std::fprintf(stderr, "kerbside: %s\n", error.c_str());
    return 2;
  }
  try {
    // The order sets which request wins: an overview before scenarios, and both before the window,
    // with or without --headless. A replay without --headless is handled inside run_window, so the
    // replay test further down is reached only by headless runs.
    if (!o.overview.empty()) return run_overview(o);
    if (!o.scenarios.empty()) return run_scenario_files(o);
    if (!o.headless) return run_window(o, launch);
    if (!o.replay.empty()) return run_replay(o);
    return run_headless(o, launch);
  } catch (const std::exception& e) {
    // Errors thrown while a run is set up or under way end as one line and code 1; mistakes in the
    // options themselves give 2.
    std::fprintf(stderr, "kerbside: %s\n", e.what());
    return 1;
  }
}
