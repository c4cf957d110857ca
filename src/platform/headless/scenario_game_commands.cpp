// The commands that drive the game: start it, load scenes, run frames, press
// buttons, deliver contacts, and the `set` family that writes state directly.
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/scenario_context.h"
#include "platform/physics/bullet_world.h"
#include "platform/scenario/scenario_commands.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
using Args = ScenarioArgs;

// Only stores the directory; no file is opened here. A relative DIR is taken from the scenario
// file's own folder, not the working directory: in tests/a.txt, "content ../game" joins to
// "tests/../game" and is stored as "game". The ".." is resolved on the text alone, without
// following links on disk.
void content(ScenarioContext& s, const Args& a) {
  if (s.started())
    scenario_fail("content before any other command", "the game has already started");
  fs::path p = a[0];
  if (p.is_relative()) p = fs::path(s.file()).parent_path() / p;
  s.content_dir = p.lexically_normal().string();
}

void seed(ScenarioContext& s, const Args& a) {
  // A negative seed is allowed and wraps: -1 becomes the largest 64-bit value.
  s.seed = static_cast<std::uint64_t>(scenario_integer(a[0]));
  // Before the start the stored number is enough; a running game has its generator reseeded at
  // once, so a scenario can restart the sequence midway.
  if (s.started()) s.eng().random().seed(s.seed);
}

void physics(ScenarioContext& s, const Args& a) {
  if (a[0] != "on") scenario_fail("physics on", a[0]);
  if (s.started() && s.eng().scene())
    scenario_fail("physics on before the first scene", "a scene is already loaded");
  // Tests the flag before the line below sets it, so a repeated "physics on" does not replace the
  // world already made.
  if (!s.physics && s.started()) s.eng().set_physics(make_bullet_world(s.eng()));
  s.physics = true;
}

// Writes the input state and runs no frame, so the effect shows only once later lines run frames.
void drive(ScenarioContext& s, const Args& a) {
  const double throttle = scenario_number(a[0]), steer = scenario_number(a[1]);
  if (throttle < -1 || throttle > 1) scenario_fail("a throttle from -1 to 1", a[0]);
  if (steer < -1 || steer > 1) scenario_fail("a steer from -1 to 1", a[1]);
  if (a.size() == 3 && a[2] != "brake") scenario_fail("brake", a[2]);
  VehicleInput& in = s.eng().input();
  in.throttle = static_cast<float>(throttle);
  in.steer = static_cast<float>(steer);
  // Every drive line writes all three inputs, so leaving out "brake" releases a brake set earlier.
  in.brake = a.size() == 3;
}

void scene(ScenarioContext& s, const Args& a) {
  // "#3" loads build index 3; a lone "#" has nothing after it and is taken as a scene name.
  if (a[0].size() > 1 && a[0][0] == '#') {
    const std::int64_t index = scenario_count(a[0].substr(1));
    // The count is 64 bits wide and load_scene_now takes an int, so the range is checked before
    // the cast.
    if (index > std::numeric_limits<int>::max()) scenario_fail("a build index", "\"" + a[0] + "\"");
    s.eng().load_scene_now(static_cast<int>(index));
  } else {
    s.eng().load_scene_now(a[0]);
  }
  // Cleared only after the load has returned: a load that throws leaves the earlier positions in
  // place.
  s.loaded_at.clear();
  // Records where each object stands right after loading, keyed by its path. It is a std::function
  // because a lambda held in auto cannot call itself by name. When two objects share a path, the
  // one visited later overwrites the first.
  std::function<void(const GameObject&)> note = [&](const GameObject& o) {
    s.loaded_at[o.path()] = o.position();
    for (const auto& c : o.children()) note(*c);
  };
  for (const auto& c : s.scene().root().children()) note(*c);
}

// A day of game time is far beyond any scenario; more is a typo, not a wait.
constexpr std::int64_t kLongestWaitSeconds = 86400;

void frames(ScenarioContext& s, const Args& a) {
  const std::int64_t n = scenario_count(a[0]);
  // Frames run at 60 to the game second, so the limit is 86400 * 60 = 5184000.
  if (n > kLongestWaitSeconds * 60)
    scenario_fail("at most " + std::to_string(kLongestWaitSeconds * 60) + " frames (a day)", a[0]);
  s.run_frames(n);
}

void wait(ScenarioContext& s, const Args& a) {
  // Rounds to the nearest whole frame: 0.5 s gives 30 frames, 0.01 s (0.6 of a frame) gives 1 and
  // 0.008 s (0.48) gives 0.
  s.run_frames(std::llround(scenario_seconds(a[0]) * 60.0));
}

void call(ScenarioContext& s, const Args& a) {
  // Splits at the first dot: "Door.Open" looks up the component "Door" and its operation "Open".
  // Further dots would stay in the operation's name.
  const auto dot = a[0].find('.');
  if (dot == std::string::npos) scenario_fail("Type.Operation", a[0]);
  Component& c = s.component_named(a[0].substr(0, dot));
  const OpInfo* op = c.type()->op(a[0].substr(dot + 1));
  if (!op) scenario_fail("an operation of " + c.type()->name, "none named " + a[0].substr(dot + 1));
  op->call(c);
}

void click(ScenarioContext& s, const Args& a) {
  GameObject& o = s.ref(a[0]);
  Button& b = s.component_on<Button>(o, "Button");
  // Checked before anything is reported or pressed, so a refused click leaves the game untouched.
  if (!b.active_and_enabled())
    scenario_fail("a button the player can press", o.path() + " is not active");
  // Told before the press, so whatever the button sets off runs with the touch already reported.
  s.eng().player_touched();
  b.press();
}

void spawn(ScenarioContext& s, const Args& a) {
  s.spawn(a[0], a[1]);
}

// REF is the object the contact is delivered to and OTHER the one it meets. Both are looked up
// before the kind of contact is examined.
void contact(ScenarioContext& s, const Args& a) {
  GameObject& target = s.ref(a[1]);
  GameObject& with = s.contact_other(a[2]);
  if (a[0] == "trigger-enter")
    s.scene().trigger_enter(target, with);
  else if (a[0] == "trigger-exit")
    s.scene().trigger_exit(target, with);
  else if (a[0] == "collision-enter")
    s.scene().collision_enter(target, with);
  else
    scenario_fail("trigger-enter, trigger-exit or collision-enter", a[0]);
  // Reached after all three kinds of contact; an unknown kind has thrown by then.
  s.end_contact();
}

void set_pref(ScenarioContext& s, const Args& a) {
  const std::int64_t v = scenario_integer(a[1]);
  // Checked before narrowing: 2147483648 is refused instead of turning into -2147483648.
  if (v < INT32_MIN || v > INT32_MAX) scenario_fail("a 32-bit value", a[1]);
  s.eng().settings().set(a[0], static_cast<std::int32_t>(v));
}

void set_record(ScenarioContext& s, const Args& a) {
  std::string_view ns, name;
  if (!Records::split(a[0], &ns, &name)) scenario_fail("a record NS/NAME", a[0]);
  const std::int64_t v = scenario_integer(a[1]);
  if (v < INT32_MIN || v > INT32_MAX) scenario_fail("a 32-bit value", a[1]);
  s.eng().records().set_integer(ns, name, static_cast<std::int32_t>(v));
}

void set_static(ScenarioContext& s, const Args& a) {
  const StaticInfo& f = s.static_field(a[0]);
  // The field parses the text itself and returns false when it does not fit its kind.
  if (!f.set(a[1])) scenario_fail("a " + f.kind + " value", a[1]);
}

// Switch an object on or off, as the scene would.
void set_active(ScenarioContext& s, const Args& a) {
  if (a[1] != "true" && a[1] != "false") scenario_fail("true or false", a[1]);
  s.ref(a[0]).set_active(a[1] == "true");
}

// How long the player has played, as the ad service counts it for its display rules.
void set_played(ScenarioContext& s, const Args& a) {
  const double seconds = scenario_number(a[0]);
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(seconds >= 0)) scenario_fail("seconds of play, 0 or more", a[0]);
  s.eng().ads().set_played(seconds);
}

void set_timescale(ScenarioContext& s, const Args& a) {
  const float scale = static_cast<float>(scenario_number(a[0]));
  // Tested after the conversion to float: 1e39 is finite as a double but infinite as a float.
  if (!std::isfinite(scale)) scenario_fail("a time scale a float holds", a[0]);
  s.eng().time().set_scale(scale);
}

bool true_or_false(const std::string& s) {
  if (s != "true" && s != "false") scenario_fail("true or false", s);
  return s == "true";
}

// From now on every settings write fails (or works again), as a disk that fills up.
void set_diskfull(ScenarioContext& s, const Args& a) {
  *s.disk_full = true_or_false(a[0]);
}

// Each row gives the family word, the command, its usage text, the least and most arguments, and
// the function. The functions index their arguments without checking how many there are, so the
// two counts must match what each one reads; drive takes 2 or 3 and tells the brake by the third.
const ScenarioCommand kCommands[] = {
    {"", "content", "content DIR", 1, 1, content},
    {"", "seed", "seed N", 1, 1, seed},
    {"", "physics", "physics on", 1, 1, physics},
    {"", "drive", "drive THROTTLE STEER [brake]", 2, 3, drive},
    {"", "scene", "scene NAME | scene #INDEX", 1, 1, scene},
    {"", "frames", "frames N", 1, 1, frames},
    {"", "wait", "wait SECONDS", 1, 1, wait},
    {"", "call", "call Type.Operation", 1, 1, call},
    {"", "click", "click REF", 1, 1, click},
    {"", "spawn", "spawn NAME TAG", 2, 2, spawn},
    {"", "contact", "contact trigger-enter|trigger-exit|collision-enter REF OTHER", 3, 3, contact},
    {"set", "pref", "set pref KEY N", 2, 2, set_pref},
    {"set", "record", "set record NS/NAME N", 2, 2, set_record},
    {"set", "static", "set static Type.field VALUE", 2, 2, set_static},
    {"set", "active", "set active REF true|false", 2, 2, set_active},
    {"set", "timescale", "set timescale X", 1, 1, set_timescale},
    {"set", "diskfull", "set diskfull true|false", 1, 1, set_diskfull},
    {"set", "played", "set played SECONDS", 1, 1, set_played},
};

// Runs during static initialization, after the table above it in this file, so the commands are
// registered without any call from elsewhere.
[[maybe_unused]] const bool registered = register_scenario_commands(kCommands);

}  // namespace

}  // namespace engine
