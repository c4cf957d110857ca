// The `expect` family: each row checks one thing the game did and fails the line
// with what it expected and what it found.
#include <cmath>
#include <glm/glm.hpp>

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/scenario_context.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"
#include "platform/scenario/scenario_commands.h"
#include "platform/ui/goal_arrow.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

using Args = ScenarioArgs;

std::string fmt(const glm::vec3& v) {
  return scenario_fmt(v.x) + " " + scenario_fmt(v.y) + " " + scenario_fmt(v.z);
}
std::string fmt(const glm::vec4& v) {
  // Colours come out as R G B A, the order in which a line writes them.
  return fmt(glm::vec3(v)) + " " + scenario_fmt(v.w);
}

// Written so that a NaN on either side fails: `!(d <= tol)` rather than `d > tol`.
bool within(double distance, double tol) {
  // The limit itself passes, so a tolerance of 0 accepts an exact match.
  return distance <= tol;
}

// `at` is where the optional tolerance would stand among the arguments. For REF X Y Z [TOL] that
// is 4, so a line with four arguments gets the fallback.
double tolerance(const Args& a, std::size_t at, double fallback) {
  if (a.size() <= at) return fallback;
  const double tol = scenario_number(a[at]);
  if (tol < 0) scenario_fail("a tolerance of 0 or more", a[at]);
  return tol;
}

void close_to(double expected, double actual, double tol, const std::string& what) {
  if (!within(std::abs(expected - actual), tol))
    scenario_fail(what + " " + scenario_fmt(expected), scenario_fmt(actual));
}

void expect_pref(ScenarioContext& s, const Args& a) {
  Settings& st = s.eng().settings();
  // The value is compared as text, so a line must write it as std::to_string does: 5 matches a
  // stored 5, while 05 does not. A missing key becomes the word absent, which keeps it apart from
  // a key holding 0.
  const std::string actual = st.has(a[0]) ? std::to_string(st.get(a[0])) : "absent";
  if (a[1] != actual) scenario_fail(a[0] + " = " + a[1], actual);
}

// Returns views, not copies, so the string passed in must outlive the result. The handler's a[0]
// does.
std::pair<std::string_view, std::string_view> record_path(const std::string& path) {
  std::string_view ns, name;
  if (!Records::split(path, &ns, &name)) scenario_fail("a record NS/NAME", path);
  return {ns, name};
}

// A record: its integer, "blob:SIZE" for bytes, or "absent".
void expect_record(ScenarioContext& s, const Args& a) {
  const auto [ns, name] = record_path(a[0]);
  const Records& r = s.eng().records();
  std::string actual = "absent";
  // The test is whether an integer is there, not its value, so a record holding 0 is still
  // present. Bytes are looked for only when there is no integer, and just their size is compared,
  // never their content.
  if (auto n = r.integer(ns, name))
    actual = std::to_string(*n);
  else if (const Bytes* b = r.blob(ns, name))
    actual = "blob:" + std::to_string(b->size());
  if (a[1] != actual) scenario_fail(a[0] + " = " + a[1], actual);
}

// Whether KEY's value is in the store, not only in memory.
void expect_saved(ScenarioContext& s, const Args& a) {
  // A misspelt word is refused before the store is asked, so it is not mistaken for a wrong answer
  // from the game.
  if (a[1] != "true" && a[1] != "false") scenario_fail("true or false", a[1]);
  const std::string actual = s.eng().settings().saved(a[0]) ? "true" : "false";
  if (a[1] != actual) scenario_fail(a[0] + " saved " + a[1], actual);
}

void expect_static(ScenarioContext& s, const Args& a) {
  const StaticInfo& f = s.static_field(a[0]);
  std::string want = a[1];
  // A bool reads as true or false, so a line's 1 or 0 is turned into that word first. Floats are
  // compared as numbers to within 1e-4, since their text may differ in the last digits; other
  // kinds must match as text.
  if (f.kind == "bool" && (want == "1" || want == "0")) want = want == "1" ? "true" : "false";
  if (f.kind == "float")
    return close_to(scenario_number(want), scenario_number(f.get()), 1e-4, a[0]);
  if (f.get() != want) scenario_fail(a[0] + " = " + want, f.get());
}

// Both the active and inactive rows come here, differing only in `want`, so their wording and
// lookup stay alike.
void expect_active_as(ScenarioContext& s, const Args& a, bool want) {
  GameObject& o = s.ref(a[0]);
  if (o.active() != want)
    scenario_fail(o.path() + (want ? " active" : " inactive"), o.active() ? "active" : "inactive");
}
void expect_active(ScenarioContext& s, const Args& a) {
  expect_active_as(s, a, true);
}
void expect_inactive(ScenarioContext& s, const Args& a) {
  expect_active_as(s, a, false);
}

void expect_scene(ScenarioContext& s, const Args& a) {
  if (s.scene().name() != a[0]) scenario_fail(a[0], s.scene().name());
}

void expect_timescale(ScenarioContext& s, const Args& a) {
  close_to(scenario_number(a[0]), s.eng().time().scale(), 1e-6, "time scale");
}

// A Text's text, or a Button's label.
void expect_text(ScenarioContext& s, const Args& a) {
  GameObject& o = s.ref(a[0]);
  // Text wins when an object has both, and the Button is looked up only without one. With neither,
  // component_on fails the line, naming the missing Text.
  const Button* b = o.get<Text>() ? nullptr : o.get<Button>();
  const std::string& text = b ? b->label : s.component_on<Text>(o, "Text").text;
  if (text != a[1]) scenario_fail("\"" + a[1] + "\"", "\"" + text + "\"");
}

// The HUD guide on REF points at TARGET (an object path), or at nothing ("none").
void expect_guide(ScenarioContext& s, const Args& a) {
  GoalArrow& g = s.component_on<GoalArrow>(s.ref(a[0]), "GoalArrow");
  GameObject* t = g.target();
  const std::string actual = t ? t->path() : "none";
  // The target goes through ref too, so it may be written as @Type and still be compared by path.
  // The word none is taken before that lookup and cannot name an object.
  const std::string want = a[1] == "none" ? "none" : s.ref(a[1]).path();
  if (actual != want) scenario_fail("the guide pointing at " + want, actual);
}

void expect_kinematic(ScenarioContext& s, const Args& a) {
  Rigidbody& rb = s.component_on<Rigidbody>(s.ref(a[0]), "Rigidbody");
  const std::string actual = rb.kinematic ? "true" : "false";
  if (a[1] != actual) scenario_fail("kinematic " + a[1], actual);
}

// X Y Z, or `as-loaded`: where the object stood when the `scene` line loaded it.
void expect_position(ScenarioContext& s, const Args& a) {
  GameObject& o = s.ref(a[0]);
  const glm::vec3 p = o.position();
  if (a[1] == "as-loaded") {
    // The table allows 2 to 5 arguments because it covers both forms, so each form checks its own
    // count here. The tolerance sits at 2 in this form and at 4 in the other.
    if (a.size() > 3) scenario_fail("expect position REF as-loaded [TOL]", "more");
    // Places are kept by path, so an object added after the load, or one whose path has changed
    // since, has no entry and fails here.
    const auto it = s.loaded_at.find(o.path());
    if (it == s.loaded_at.end())
      scenario_fail(o.path() + " in a scene a `scene` line loaded", "none");
    if (!within(glm::length(p - it->second), tolerance(a, 2, 1e-3)))
      scenario_fail(fmt(it->second) + " (as loaded)", fmt(p));
    return;
  }
  if (a.size() < 4) scenario_fail("expect position REF X Y Z [TOL]", "fewer values");
  const glm::vec3 want(scenario_number(a[1]), scenario_number(a[2]), scenario_number(a[3]));
  if (!within(glm::length(p - want), tolerance(a, 4, 1e-3))) scenario_fail(fmt(want), fmt(p));
}

void expect_near(ScenarioContext& s, const Args& a) {
  // Straight-line distance between the two positions, height included; the size of the objects
  // does not count. The table requires all three arguments, so the distance is always given.
  const float d = glm::length(s.ref(a[0]).position() - s.ref(a[1]).position());
  if (!within(d, tolerance(a, 2, 0))) scenario_fail("within " + a[2], scenario_fmt(d));
}

void expect_heading(ScenarioContext& s, const Args& a) {
  const glm::vec3 f = s.ref(a[0]).forward();
  // The angle is measured around the vertical axis from +z towards +x: facing +z is 0 and facing
  // +x is 90. Facing -x, atan2 gives -90, which becomes 270 below.
  double h = glm::degrees(std::atan2(f.x, f.z));
  // Brings the wanted angle into one turn: 450 becomes 90, while -90 stays -90 in fmod and is then
  // raised to 270.
  double want = std::fmod(scenario_number(a[1]), 360.0);
  if (want < 0) want += 360.0;
  if (h < 0) h += 360.0;
  double diff = std::abs(h - want);
  // Takes the shorter way round the circle. Without it 359.9 and 0.1 would seem 359.8 degrees
  // apart instead of 0.2.
  diff = std::min(diff, 360.0 - diff);
  if (!within(diff, tolerance(a, 2, 0.01)))
    scenario_fail("heading " + scenario_fmt(want), scenario_fmt(h));
}

// Reads a[1] to a[4], after the REF, so callers must be sure of five arguments: the table sees to
// it for most rows, and expect_color checks for itself.
void expect_rgba(const Args& a, const glm::vec4& c) {
  const glm::vec4 want(scenario_number(a[1]), scenario_number(a[2]), scenario_number(a[3]),
                       scenario_number(a[4]));
  // The four channels are measured together as one distance. Two channels each off by 0.0008 make
  // about 0.00113, which is over the limit though either alone would pass.
  if (!within(glm::length(c - want), 1e-3)) scenario_fail(fmt(want), fmt(c));
}
void expect_textcolor(ScenarioContext& s, const Args& a) {
  expect_rgba(a, s.component_on<Text>(s.ref(a[0]), "Text").text_color);
}

// R G B A, or `unchanged`: the colour the scene file gave the object's material.
void expect_color(ScenarioContext& s, const Args& a) {
  const Material& m = s.component_on<Renderer>(s.ref(a[0]), "Renderer").current_material();
  if (a.size() == 2 && a[1] == "unchanged") {
    // Compares the colour in use now with the one kept from the scene file, so a colour that was
    // changed and then put back passes too.
    if (!within(glm::length(m.color - m.content_color), 1e-3))
      scenario_fail(fmt(m.content_color) + " (unchanged)", fmt(m.color));
    return;
  }
  // The table lets 2 to 5 arguments through for the sake of `unchanged`, so three or four values,
  // or another single word, are caught here before expect_rgba indexes them.
  if (a.size() != 5) scenario_fail("expect color REF R G B A | unchanged", "other values");
  expect_rgba(a, m.color);
}
void expect_fog(ScenarioContext& s, const Args& a) {
  expect_rgba(a, s.component_on<Fog>(s.ref(a[0]), "Fog").color);
}
void expect_background(ScenarioContext& s, const Args& a) {
  expect_rgba(a, s.component_on<Camera>(s.ref(a[0]), "Camera").background);
}

void expect_texture(ScenarioContext& s, const Args& a) {
  const auto& t = s.component_on<Renderer>(s.ref(a[0]), "Renderer").current_material().main_texture;
  if (t.name != a[1]) scenario_fail(a[1], t.name.empty() ? "(none)" : t.name);
}

void expect_light(ScenarioContext& s, const Args& a) {
  Light& l = s.component_on<Light>(s.ref(a[0]), "Light");
  const std::string actual = l.enabled() ? "on" : "off";
  if (a[1] != actual) scenario_fail(a[1], actual);
}

void expect_audio(ScenarioContext& s, const Args& a) {
  AudioSource& src = s.component_on<AudioSource>(s.ref(a[0]), "AudioSource");
  // Whatever is neither playing nor paused is reported as stopped.
  const char* actual = src.state() == AudioSource::State::playing  ? "playing"
                       : src.state() == AudioSource::State::paused ? "paused"
                                                                   : "stopped";
  if (a[1] != actual) scenario_fail(a[1], actual);
}

void expect_ads(ScenarioContext& s, const Args& a) {
  const auto& calls = s.eng().ads().calls();
  std::string actual;
  // Reads just the calls made since the last `expect ads`. With 3 seen and 5 in the list, it joins
  // entries 3 and 4, in order, with a space between.
  for (std::size_t i = s.ads_seen; i < calls.size(); ++i)
    actual += std::string(actual.empty() ? "" : " ") + ad_call_name(calls[i]);
  // Moved on before the comparison, so these calls are used up whether or not the line passes.
  s.ads_seen = calls.size();
  std::string want;
  for (const std::string& call : a)
    if (call != "none") want += std::string(want.empty() ? "" : " ") + call;
  if (want != actual) scenario_fail(want.empty() ? "none" : want, actual.empty() ? "none" : actual);
}

// What the player saw of the interstitials asked for: how many came on screen.
void expect_interstitials(ScenarioContext& s, const Args& a) {
  const int shown = s.eng().ads().interstitials_shown();
  // The engine gives a running total, so the difference is what this line checks: 5 shown with 3
  // seen before is 2.
  const int n = shown - s.interstitials_seen;
  s.interstitials_seen = shown;
  if (n != scenario_integer(a[0])) scenario_fail(a[0] + " interstitials shown", std::to_string(n));
}

void expect_logged(ScenarioContext& s, const Args& a, bool want) {
  const auto& lines = s.eng().log().lines();
  bool found = false;
  // The whole line must be equal; a part of it does not count. Lines before log_seen belong to an
  // earlier `expect log` and are not looked at again.
  for (std::size_t i = s.log_seen; i < lines.size(); ++i) found = found || lines[i] == a[0];
  if (want) {
    std::string recent;
    for (std::size_t i = s.log_seen; i < lines.size(); ++i) recent += "\"" + lines[i] + "\" ";
    // Marks every line up to now as read, including those after the match, so two lines logged
    // together cannot be checked by two `expect log` lines. The recent lines were gathered first
    // so that a failure can quote them. `nolog` leaves the mark alone, and a later `expect log`
    // can still find what it passed over.
    s.log_seen = lines.size();
    if (!found)
      scenario_fail("\"" + a[0] + "\" logged", recent.empty() ? "nothing logged" : recent);
  } else if (found) {
    scenario_fail("no \"" + a[0] + "\" logged", "it was");
  }
}
void expect_log(ScenarioContext& s, const Args& a) {
  expect_logged(s, a, true);
}
void expect_nolog(ScenarioContext& s, const Args& a) {
  expect_logged(s, a, false);
}

void expect_playing(ScenarioContext& s, const Args& a) {
  std::int64_t n = 0;
  for (AudioSource* src : s.scene().all<AudioSource>())
    if (src->is_music() && src->playing() && src->game_object().active()) ++n;
  if (n != scenario_integer(a[0]))
    scenario_fail(a[0] + " music sources playing", std::to_string(n));
}

void expect_routine(ScenarioContext& s, const Args& a) {
  std::int64_t n = 0;
  // Each match adds 1, so a routine started twice and still running counts as 2. Expecting 0
  // checks that none by that name is running.
  for (auto& r : s.scene().routines().running()) n += r == a[0];
  if (n != scenario_integer(a[1])) scenario_fail(a[1] + " running", std::to_string(n));
}

void expect_volume(ScenarioContext& s, const Args& a) {
  close_to(scenario_number(a[0]), s.eng().audio().master_volume(), 1e-6, "master volume");
}

void expect_volumes(ScenarioContext& s, const Args& a) {
  // Music is checked first, so when both volumes are wrong the failure names the music.
  close_to(scenario_number(a[0]), s.eng().audio().music_volume(), 1e-6, "music volume");
  close_to(scenario_number(a[1]), s.eng().audio().effects_volume(), 1e-6, "effects volume");
}

void expect_vibrations(ScenarioContext& s, const Args& a) {
  // No mark is kept between lines, as there is for ads, so N is the device's count as it stands
  // and not what came since the last check.
  const auto n = s.eng().device().vibrations();
  if (n != scenario_integer(a[0])) scenario_fail(a[0] + " vibrations", std::to_string(n));
}

void expect_cued(ScenarioContext& s, const Args& a) {
  // This also compares the count as it stands, for the one sound named.
  const int n = s.eng().audio().cued(a[0]);
  if (n != scenario_integer(a[1]))
    scenario_fail(a[1] + " \"" + a[0] + "\" cues", std::to_string(n));
}

void expect_sleep(ScenarioContext& s, const Args& a) {
  // Any setting other than `never` reads as system.
  const std::string actual =
      s.eng().device().sleep_timeout() == SleepTimeout::never ? "never" : "system";
  if (a[0] != actual) scenario_fail(a[0], actual);
}

void expect_url(ScenarioContext& s, const Args& a) {
  // Only the latest address is held against the line, so one opened earlier has to be checked
  // before the next replaces it.
  const std::string& url = s.eng().device().last_url();
  if (url != a[0]) scenario_fail(a[0], url.empty() ? "(none)" : url);
}

void expect_quit(ScenarioContext& s, const Args&) {
  if (!s.eng().device().quit_requested()) scenario_fail("the game asked to quit", "it did not");
}

// The two numbers are the fewest and most arguments after the expectation's name. Handlers index
// their arguments on the strength of them: `position` may have 2 to 5, REF X Y Z TOL being the
// longest. Lowering a minimum without a check in the handler would let it read past the end.
const ScenarioCommand kExpectations[] = {
    {"expect", "pref", "expect pref KEY N|absent", 2, 2, expect_pref},
    {"expect", "record", "expect record NS/NAME N|blob:SIZE|absent", 2, 2, expect_record},
    {"expect", "static", "expect static Type.field VALUE", 2, 2, expect_static},
    {"expect", "saved", "expect saved KEY true|false", 2, 2, expect_saved},
    {"expect", "active", "expect active REF", 1, 1, expect_active},
    {"expect", "inactive", "expect inactive REF", 1, 1, expect_inactive},
    {"expect", "scene", "expect scene NAME", 1, 1, expect_scene},
    {"expect", "timescale", "expect timescale X", 1, 1, expect_timescale},
    {"expect", "text", "expect text REF \"TEXT\"", 2, 2, expect_text},
    {"expect", "textcolor", "expect textcolor REF R G B A", 5, 5, expect_textcolor},
    {"expect", "kinematic", "expect kinematic REF true|false", 2, 2, expect_kinematic},
    {"expect", "position", "expect position REF X Y Z [TOL] | as-loaded [TOL]", 2, 5,
     expect_position},
    {"expect", "near", "expect near REF OTHER DISTANCE", 3, 3, expect_near},
    {"expect", "heading", "expect heading REF DEGREES [TOL]", 2, 3, expect_heading},
    {"expect", "color", "expect color REF R G B A | unchanged", 2, 5, expect_color},
    {"expect", "fog", "expect fog REF R G B A", 5, 5, expect_fog},
    {"expect", "background", "expect background REF R G B A", 5, 5, expect_background},
    {"expect", "texture", "expect texture REF NAME", 2, 2, expect_texture},
    {"expect", "light", "expect light REF on|off", 2, 2, expect_light},
    {"expect", "audio", "expect audio REF playing|paused|stopped", 2, 2, expect_audio},
    {"expect", "ads", "expect ads CALL…|none", 1, kAnyCount, expect_ads},
    {"expect", "interstitials", "expect interstitials N", 1, 1, expect_interstitials},
    {"expect", "log", "expect log \"LINE\"", 1, 1, expect_log},
    {"expect", "nolog", "expect nolog \"LINE\"", 1, 1, expect_nolog},
    {"expect", "playing", "expect playing N", 1, 1, expect_playing},
    {"expect", "routine", "expect routine NAME N", 2, 2, expect_routine},
    {"expect", "volume", "expect volume X", 1, 1, expect_volume},
    {"expect", "volumes", "expect volumes MUSIC EFFECTS", 2, 2, expect_volumes},
    {"expect", "vibrations", "expect vibrations N", 1, 1, expect_vibrations},
    {"expect", "cued", "expect cued SOUND N", 2, 2, expect_cued},
    {"expect", "sleep", "expect sleep never|system", 1, 1, expect_sleep},
    {"expect", "url", "expect url \"URL\"", 1, 1, expect_url},
    {"expect", "quit", "expect quit", 0, 0, expect_quit},
    {"expect", "guide", "expect guide REF TARGET|none", 2, 2, expect_guide},
};

// Runs while the program's static objects are set up, after the table above it in this file. The
// variable exists only to make that call happen, hence maybe_unused.
[[maybe_unused]] const bool registered = register_scenario_commands(kExpectations);

}  // namespace

}  // namespace engine
