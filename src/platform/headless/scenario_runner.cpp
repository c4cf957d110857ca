// The scenario language is listed in README.md. Beside those commands:
//   physics on                      simulate on Bullet (before the first scene only;
//                                   without it bodies stay where code puts them)
//   drive THROTTLE STEER [brake]    the player's controls from now on: throttle and
//                                   steer -1…1 (steer > 0 turns right), brake held
#include "platform/headless/scenario_runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <optional>
#include <sstream>

#include "platform/audio/audio_source.h"
#include "platform/autopilot/autopilot.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// A failed expectation or a malformed line.
struct Failure {
  std::string expected;
  std::string actual;
};

std::vector<std::string> tokenize(const std::string& line, bool& ok) {
  std::vector<std::string> out;
  std::size_t i = 0;
  ok = true;
  // Whole-line comments only: "#3" is a build index in "scene #3".
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos || line[first] == '#') return out;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string tok;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        tok += line[i++];
      }
      if (i >= line.size()) ok = false;  // unterminated quote
      ++i;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) tok += line[i++];
    }
    out.push_back(tok);
  }
  return out;
}

std::string fmt(double v) {
  std::ostringstream s;
  s.precision(6);
  s << v;
  return s.str();
}

std::string fmt(const glm::vec3& v) { return fmt(v.x) + " " + fmt(v.y) + " " + fmt(v.z); }
std::string fmt(const glm::vec4& v) { return fmt(glm::vec3(v)) + " " + fmt(v.w); }

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kerbside-scenario-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Scenario {
 public:
  Scenario(std::string file, const ScenarioOptions& options) : file_(std::move(file)), opt_(options) {
    content_dir_ = options.content_dir.empty() ? default_content_dir() : options.content_dir;
  }

  // Returns true when every line passed.
  bool run() {
    std::ifstream in(file_);
    if (!in) {
      std::printf("%s: cannot read the scenario file\n", file_.c_str());
      return false;
    }
    Registry::instance().reset_statics();  // as if the game had just started
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      bool ok = true;
      auto args = tokenize(line, ok);
      if (args.empty() && ok) continue;
      try {
        if (!ok) fail("a line with balanced quotes", "an unterminated quote");
        execute(args);
        ++checks_;
      } catch (const Failure& f) {
        report(number, line, f.expected, f.actual);
        return false;
      } catch (const std::exception& e) {
        report(number, line, "the command to run", e.what());
        return false;
      }
    }
    if (opt_.verbose) std::printf("%s: %d lines passed\n", file_.c_str(), checks_);
    return true;
  }

 private:
  [[noreturn]] static void fail(std::string expected, std::string actual) {
    throw Failure{std::move(expected), std::move(actual)};
  }

  void report(int number, const std::string& line, const std::string& expected,
              const std::string& actual) {
    std::string trimmed = line;
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    std::printf("%s:%d: %s\n  expected: %s\n  actual:   %s\n", file_.c_str(), number,
                trimmed.c_str(), expected.c_str(), actual.c_str());
  }

  Engine& eng() {
    if (!engine_) {
      if (opt_.data_dir.empty()) temp_ = std::make_unique<TempDir>();
      HeadlessOptions h;
      h.content_dir = content_dir_;
      h.data_dir = opt_.data_dir.empty() ? temp_->path() : opt_.data_dir;
      h.seed = seed_;
      h.physics = physics_;
      engine_ = make_headless_engine(h);
      engine_->log().set_echo(opt_.verbose);
    }
    return *engine_;
  }

  Scene& scene() {
    if (!eng().scene()) fail("a loaded scene", "no scene loaded yet (use: scene NAME)");
    return *eng().scene();
  }

  static void need(const std::vector<std::string>& a, std::size_t lo, std::size_t hi,
                   const char* usage) {
    if (a.size() < lo || a.size() > hi) fail(std::string("usage: ") + usage, "wrong arguments");
  }

  static double number(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end) fail("a number", "\"" + s + "\"");
    return v;
  }

  static long integer(const std::string& s) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) fail("a whole number", "\"" + s + "\"");
    return v;
  }

  void run_frames(long n) {
    for (long i = 0; i < n; ++i) eng().frame(kHeadlessFrame);
  }

  // ---- references ------------------------------------------------------------

  std::vector<Component*> components_of(const std::string& type_name) {
    const TypeInfo* type = Registry::instance().find(type_name);
    if (!type) fail("a component type", "no type named " + type_name);
    std::vector<Component*> out;
    scene().visit([&](GameObject& o) {
      for (auto& c : o.components())
        if (c->type() == type) out.push_back(c.get());
    });
    return out;
  }

  Component& one_component(const std::string& type_name) {
    auto all = components_of(type_name);
    if (all.size() != 1)
      fail("one " + type_name + " in the scene", std::to_string(all.size()) + " of them");
    return *all[0];
  }

  // Type, or Type#N for the N-th in scene order.
  Component& component_named(const std::string& name) {
    const auto hash = name.find('#');
    if (hash == std::string::npos) return one_component(name);
    auto all = components_of(name.substr(0, hash));
    const long n = integer(name.substr(hash + 1));
    if (n < 0 || n >= static_cast<long>(all.size()))
      fail(name, std::to_string(all.size()) + " components of that type");
    return *all[n];
  }

  GameObject& ref(const std::string& r) {
    if (r.empty()) fail("an object reference", "an empty one");
    if (r[0] != '@') {
      if (GameObject* o = scene().find_path(r)) return *o;
      fail("an object at " + r, "none in scene " + scene().name());
    }
    std::string what = r.substr(1);
    // @Type, @Type#N, and either followed by .field or .field[i]
    const auto dot = what.find('.');
    Component* c = &component_named(what.substr(0, dot));
    if (dot == std::string::npos) return c->game_object();
    std::string field = what.substr(dot + 1);
    long element = -1;
    if (auto br = field.find('['); br != std::string::npos) {
      if (field.back() != ']') fail("@Type.field[i]", r);
      element = integer(field.substr(br + 1, field.size() - br - 2));
      field = field.substr(0, br);
    }
    int index = -1;
    const FieldInfo* f = c->type()->field_or_family_entry(field, &index);
    if (!f) fail("a field of " + c->type()->name, "no field " + field);
    auto objs = f->objects(*c, index);
    if (element < 0) {
      if (objs.size() != 1) fail(r + " to name one object", std::to_string(objs.size()) + " objects");
      return *objs[0];
    }
    if (element >= static_cast<long>(objs.size()))
      fail(r, "the list has " + std::to_string(objs.size()) + " entries");
    return *objs[element];
  }

  // The other side of a contact: REF, or tag:TAG for a passing object with that tag.
  GameObject& other(const std::string& r) {
    if (r.rfind("tag:", 0) == 0) {
      GameObject& o = spawn("(contact " + r + ")", r.substr(4));
      transient_ = &o;
      return o;
    }
    return ref(r);
  }

  GameObject& spawn(const std::string& name, const std::string& tag) {
    GameObject& o = scene().add_object(name);
    o.set_tag(tag);
    o.add<Collider>();
    Renderer& rend = o.add<Renderer>();
    rend.material_instance().color = glm::vec4(1.0f);
    return o;
  }

  template <class T>
  T& component_on(GameObject& o, const char* what) {
    T* c = o.get<T>();
    if (!c) fail(std::string("a ") + what + " on " + o.path(), "none");
    return *c;
  }

  // ---- commands --------------------------------------------------------------

  void execute(const std::vector<std::string>& a) {
    const std::string& cmd = a[0];
    if (cmd == "expect") return expect(a);
    if (cmd == "content") {
      need(a, 2, 2, "content DIR");
      if (engine_) fail("content before any other command", "the game has already started");
      fs::path p = a[1];
      if (p.is_relative()) p = fs::path(file_).parent_path() / p;
      content_dir_ = p.lexically_normal().string();
      return;
    }
    if (cmd == "seed") {
      need(a, 2, 2, "seed N");
      seed_ = static_cast<std::uint64_t>(integer(a[1]));
      if (engine_) engine_->random().seed(seed_);
      return;
    }
    if (cmd == "physics") {
      need(a, 2, 2, "physics on");
      if (a[1] != "on") fail("physics on", a[1]);
      if (engine_ && engine_->scene()) fail("physics on before the first scene", "a scene is already loaded");
      if (!physics_ && engine_) engine_->set_physics(make_bullet_world(*engine_));
      physics_ = true;
      return;
    }
    if (cmd == "drive") {
      need(a, 3, 4, "drive THROTTLE STEER [brake]");
      const double throttle = number(a[1]), steer = number(a[2]);
      if (throttle < -1 || throttle > 1) fail("a throttle from -1 to 1", a[1]);
      if (steer < -1 || steer > 1) fail("a steer from -1 to 1", a[2]);
      if (a.size() == 4 && a[3] != "brake") fail("brake", a[3]);
      VehicleInput& in = eng().input();
      in.throttle = static_cast<float>(throttle);
      in.steer = static_cast<float>(steer);
      in.brake = a.size() == 4;
      return;
    }
    if (cmd == "autopilot") {
      need(a, 1, 2, "autopilot [SECONDS]");
      const double seconds = a.size() == 2 ? number(a[1]) : 120.0;
      if (seconds <= 0) fail("a time in seconds above 0", a[1]);
      scene();
      autopilot_ = autopilot::drive(eng(), seconds, kHeadlessFrame);
      if (opt_.verbose) std::printf("%s\n", autopilot_->summary().c_str());
      return;
    }
    if (cmd == "scene") {
      need(a, 2, 2, "scene NAME | scene #INDEX");
      if (a[1].size() > 1 && a[1][0] == '#') eng().load_scene_now(static_cast<int>(integer(a[1].substr(1))));
      else eng().load_scene_now(a[1]);
      return;
    }
    if (cmd == "frames") {
      need(a, 2, 2, "frames N");
      return run_frames(integer(a[1]));
    }
    if (cmd == "wait") {
      need(a, 2, 2, "wait SECONDS");
      return run_frames(std::lround(number(a[1]) * 60.0));
    }
    if (cmd == "call") {
      need(a, 2, 2, "call Type.Operation");
      const auto dot = a[1].find('.');
      if (dot == std::string::npos) fail("Type.Operation", a[1]);
      Component& c = component_named(a[1].substr(0, dot));
      const OpInfo* op = c.type()->op(a[1].substr(dot + 1));
      if (!op) fail("an operation of " + c.type()->name, "none named " + a[1].substr(dot + 1));
      op->call(c);
      return;
    }
    if (cmd == "click") {
      need(a, 2, 2, "click REF");
      GameObject& o = ref(a[1]);
      Button& b = component_on<Button>(o, "Button");
      if (!b.active_and_enabled()) fail("a button the player can press", o.path() + " is not active");
      b.press();
      return;
    }
    if (cmd == "spawn") {
      need(a, 3, 3, "spawn NAME TAG");
      spawn(a[1], a[2]);
      return;
    }
    if (cmd == "contact") {
      need(a, 4, 4, "contact trigger-enter|trigger-exit|collision-enter REF OTHER");
      GameObject& target = ref(a[2]);
      GameObject& with = other(a[3]);
      if (a[1] == "trigger-enter") scene().trigger_enter(target, with);
      else if (a[1] == "trigger-exit") scene().trigger_exit(target, with);
      else if (a[1] == "collision-enter") scene().collision_enter(target, with);
      else fail("trigger-enter, trigger-exit or collision-enter", a[1]);
      if (transient_ && eng().scene()) eng().scene()->destroy_now(*transient_);
      transient_ = nullptr;
      return;
    }
    if (cmd == "set") {
      need(a, 3, 4, "set pref KEY N | set static Type.field VALUE | set active REF true|false | set timescale X");
      if (a[1] == "pref" && a.size() == 4) {
        const long v = integer(a[3]);
        if (v < INT32_MIN || v > INT32_MAX) fail("a 32-bit value", a[3]);
        eng().settings().set(a[2], static_cast<std::int32_t>(v));
        return;
      }
      if (a[1] == "static" && a.size() == 4) {
        const StaticInfo& s = static_field(a[2]);
        if (!s.set(a[3])) fail("a " + s.kind + " value", a[3]);
        return;
      }
      if (a[1] == "active" && a.size() == 4) {  // switch an object on or off, as the scene would
        if (a[3] != "true" && a[3] != "false") fail("true or false", a[3]);
        ref(a[2]).set_active(a[3] == "true");
        return;
      }
      if (a[1] == "timescale" && a.size() == 3) {
        eng().time().set_scale(static_cast<float>(number(a[2])));
        return;
      }
      fail("set pref KEY N | set static Type.field VALUE | set active REF true|false | set timescale X", "wrong arguments");
    }
    fail("a command", "unknown command \"" + cmd + "\"");
  }

  const StaticInfo& static_field(const std::string& name) {
    const auto dot = name.find('.');
    if (dot == std::string::npos) fail("Type.field", name);
    const TypeInfo* type = Registry::instance().find(name.substr(0, dot));
    if (!type) fail("a component type", "no type named " + name.substr(0, dot));
    const StaticInfo* s = type->static_field(name.substr(dot + 1));
    if (!s) fail("a class-level field of " + type->name, "none named " + name.substr(dot + 1));
    return *s;
  }

  static void close_to(double expected, double actual, double tol, const std::string& what) {
    if (std::abs(expected - actual) > tol) fail(what + " " + fmt(expected), fmt(actual));
  }

  void expect(const std::vector<std::string>& a) {
    if (a.size() < 2) fail("expect WHAT …", "nothing to expect");
    const std::string& what = a[1];
    if (what == "pref") {
      need(a, 4, 4, "expect pref KEY N|absent");
      Settings& s = eng().settings();
      const std::string actual = s.has(a[2]) ? std::to_string(s.get(a[2])) : "absent";
      if (a[3] != actual) fail(a[2] + " = " + a[3], actual);
      return;
    }
    if (what == "static") {
      need(a, 4, 4, "expect static Type.field VALUE");
      const StaticInfo& s = static_field(a[2]);
      std::string want = a[3];
      if (s.kind == "bool" && (want == "1" || want == "0")) want = want == "1" ? "true" : "false";
      if (s.kind == "float") return close_to(number(want), number(s.get()), 1e-4, a[2]);
      if (s.get() != want) fail(a[2] + " = " + want, s.get());
      return;
    }
    if (what == "active" || what == "inactive") {
      need(a, 3, 3, "expect active|inactive REF");
      GameObject& o = ref(a[2]);
      if (o.active() != (what == "active"))
        fail(o.path() + " " + what, o.active() ? "active" : "inactive");
      return;
    }
    if (what == "scene") {
      need(a, 3, 3, "expect scene NAME");
      if (scene().name() != a[2]) fail(a[2], scene().name());
      return;
    }
    if (what == "timescale") {
      need(a, 3, 3, "expect timescale X");
      return close_to(number(a[2]), eng().time().scale(), 1e-6, "time scale");
    }
    if (what == "text") {
      need(a, 4, 4, "expect text REF \"TEXT\"");
      Text& t = component_on<Text>(ref(a[2]), "Text");
      if (t.text != a[3]) fail("\"" + a[3] + "\"", "\"" + t.text + "\"");
      return;
    }
    if (what == "kinematic") {
      need(a, 4, 4, "expect kinematic REF true|false");
      Rigidbody& rb = component_on<Rigidbody>(ref(a[2]), "Rigidbody");
      const std::string actual = rb.kinematic ? "true" : "false";
      if (a[3] != actual) fail("kinematic " + a[3], actual);
      return;
    }
    if (what == "position") {
      need(a, 6, 7, "expect position REF X Y Z [TOL]");
      const glm::vec3 p = ref(a[2]).position();
      const glm::vec3 want(number(a[3]), number(a[4]), number(a[5]));
      const double tol = a.size() == 7 ? number(a[6]) : 1e-3;
      if (glm::length(p - want) > tol) fail(fmt(want), fmt(p));
      return;
    }
    if (what == "near") {
      need(a, 5, 5, "expect near REF OTHER DISTANCE");
      const float d = glm::length(ref(a[2]).position() - ref(a[3]).position());
      if (d > number(a[4])) fail("within " + a[4], fmt(d));
      return;
    }
    if (what == "heading") {
      need(a, 4, 5, "expect heading REF DEGREES [TOL]");
      const glm::vec3 f = ref(a[2]).forward();
      double h = glm::degrees(std::atan2(f.x, f.z));
      double want = std::fmod(number(a[3]), 360.0);
      if (want < 0) want += 360.0;
      if (h < 0) h += 360.0;
      double diff = std::abs(h - want);
      diff = std::min(diff, 360.0 - diff);
      const double tol = a.size() == 5 ? number(a[4]) : 0.01;
      if (diff > tol) fail("heading " + fmt(want), fmt(h));
      return;
    }
    if (what == "color" || what == "fog" || what == "background") {
      need(a, 7, 7, "expect color|fog|background REF R G B A");
      GameObject& o = ref(a[2]);
      glm::vec4 c;
      if (what == "color") c = component_on<Renderer>(o, "Renderer").current_material().color;
      else if (what == "fog") c = component_on<Fog>(o, "Fog").color;
      else c = component_on<Camera>(o, "Camera").background;
      const glm::vec4 want(number(a[3]), number(a[4]), number(a[5]), number(a[6]));
      if (glm::length(c - want) > 1e-3f) fail(fmt(want), fmt(c));
      return;
    }
    if (what == "texture") {
      need(a, 4, 4, "expect texture REF NAME");
      const auto& t = component_on<Renderer>(ref(a[2]), "Renderer").current_material().main_texture;
      if (t.name != a[3]) fail(a[3], t.name.empty() ? "(none)" : t.name);
      return;
    }
    if (what == "light") {
      need(a, 4, 4, "expect light REF on|off");
      Light& l = component_on<Light>(ref(a[2]), "Light");
      const std::string actual = l.enabled() ? "on" : "off";
      if (a[3] != actual) fail(a[3], actual);
      return;
    }
    if (what == "audio") {
      need(a, 4, 4, "expect audio REF playing|paused|stopped");
      AudioSource& s = component_on<AudioSource>(ref(a[2]), "AudioSource");
      const char* actual = s.state() == AudioSource::State::playing  ? "playing"
                           : s.state() == AudioSource::State::paused ? "paused"
                                                                     : "stopped";
      if (a[3] != actual) fail(a[3], actual);
      return;
    }
    if (what == "ads") {
      const auto& calls = eng().ads().calls();
      std::string actual;
      for (std::size_t i = ads_seen_; i < calls.size(); ++i)
        actual += std::string(actual.empty() ? "" : " ") + ad_call_name(calls[i]);
      ads_seen_ = calls.size();
      std::string want;
      for (std::size_t i = 2; i < a.size(); ++i)
        if (a[i] != "none") want += std::string(want.empty() ? "" : " ") + a[i];
      if (a.size() < 3) fail("expect ads CALL…|none", "nothing");
      if (want != actual) fail(want.empty() ? "none" : want, actual.empty() ? "none" : actual);
      return;
    }
    if (what == "log" || what == "nolog") {
      need(a, 3, 3, "expect log|nolog \"LINE\"");
      const auto& lines = eng().log().lines();
      bool found = false;
      for (std::size_t i = log_seen_; i < lines.size(); ++i) found = found || lines[i] == a[2];
      if (what == "log") {
        std::string recent;
        for (std::size_t i = log_seen_; i < lines.size(); ++i) recent += "\"" + lines[i] + "\" ";
        log_seen_ = lines.size();
        if (!found) fail("\"" + a[2] + "\" logged", recent.empty() ? "nothing logged" : recent);
      } else if (found) {
        fail("no \"" + a[2] + "\" logged", "it was");
      }
      return;
    }
    if (what == "playing") {
      need(a, 3, 3, "expect playing N");
      int n = 0;
      for (AudioSource* s : scene().all<AudioSource>())
        if (s->is_music() && s->playing() && s->game_object().active()) ++n;
      if (n != integer(a[2])) fail(a[2] + " music sources playing", std::to_string(n));
      return;
    }
    if (what == "routine") {
      need(a, 4, 4, "expect routine NAME N");
      long n = 0;
      for (auto& r : scene().routines().running()) n += r == a[2];
      if (n != integer(a[3])) fail(a[3] + " running", std::to_string(n));
      return;
    }
    if (what == "volume") {
      need(a, 3, 3, "expect volume X");
      return close_to(number(a[2]), eng().audio().master_volume(), 1e-6, "master volume");
    }
    if (what == "autopilot") {
      need(a, 3, 3, "expect autopilot completed");
      if (a[2] != "completed") fail("expect autopilot completed", a[2]);
      if (!autopilot_) fail("a level driven by autopilot", "no autopilot command before");
      if (!autopilot_->completed || !autopilot_->loads_kept)
        fail("the level completed with its load aboard", autopilot_->summary());
      return;
    }
    if (what == "vibrations") {
      need(a, 3, 3, "expect vibrations N");
      if (eng().device().vibrations() != integer(a[2]))
        fail(a[2] + " vibrations", std::to_string(eng().device().vibrations()));
      return;
    }
    if (what == "sleep") {
      need(a, 3, 3, "expect sleep never|system");
      const std::string actual = eng().device().sleep_timeout() == SleepTimeout::never ? "never" : "system";
      if (a[2] != actual) fail(a[2], actual);
      return;
    }
    if (what == "url") {
      need(a, 3, 3, "expect url \"URL\"");
      if (eng().device().last_url() != a[2]) fail(a[2], eng().device().last_url().empty() ? "(none)" : eng().device().last_url());
      return;
    }
    if (what == "quit") {
      need(a, 2, 2, "expect quit");
      if (!eng().device().quit_requested()) fail("the game asked to quit", "it did not");
      return;
    }
    fail("an expectation", "unknown: expect " + what);
  }

  std::string file_;
  const ScenarioOptions& opt_;
  std::string content_dir_;
  std::uint64_t seed_ = 0;
  bool physics_ = false;
  std::unique_ptr<TempDir> temp_;
  std::unique_ptr<Engine> engine_;
  GameObject* transient_ = nullptr;
  std::optional<autopilot::Report> autopilot_;
  std::size_t ads_seen_ = 0;
  std::size_t log_seen_ = 0;
  int checks_ = 0;
};

}  // namespace

int run_scenarios(const std::vector<std::string>& files, const ScenarioOptions& options) {
  int passed = 0, failed = 0;
  for (const auto& f : files) {
    Scenario s(f, options);
    if (s.run()) ++passed;
    else ++failed;
  }
  std::printf("scenarios: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace engine
