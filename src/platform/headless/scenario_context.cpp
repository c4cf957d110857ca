// The state one scenario file runs in, and how its lines name things in the scene.
#include "platform/headless/scenario_context.h"

#include <filesystem>
#include <stdexcept>

#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"
#include "platform/scenario/scenario_commands.h"

namespace engine {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kerbside-scenario-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so tmpl must be a modifiable string
    // and path_ is taken only after the call.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, as a destructor must not throw; a
    // folder that cannot be removed is left behind.
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

ScenarioContext::ScenarioContext(std::string file, const ScenarioOptions& options)
    : file_(std::move(file)), opt_(options) {
  content_dir = options.content_dir.empty() ? default_content_dir() : options.content_dir;
}

// Defined here because the header only declares TempDir, and unique_ptr needs the whole type to
// delete it. Members go in reverse order of declaration, so the engine is destroyed before the
// folder its settings live in.
ScenarioContext::~ScenarioContext() = default;

Engine& ScenarioContext::eng() {
  // The choices are copied once, at first use: changing content_dir, seed or physics later does
  // nothing to a started engine. disk_full is a shared pointer, so its value still counts
  // afterwards.
  if (!engine_) {
    HeadlessOptions h;
    h.content_dir = content_dir;
    // With memory_settings, data_dir stays empty, which the runtime takes as a store in memory.
    // Otherwise a folder given in the options is used, and without one a temporary folder that
    // lasts as long as this context.
    if (!opt_.memory_settings) {
      if (opt_.data_dir.empty()) temp_ = std::make_unique<TempDir>();
      h.data_dir = opt_.data_dir.empty() ? temp_->path() : opt_.data_dir;
    }
    h.seed = seed;
    h.physics = physics;
    h.disk_full = disk_full;
    engine_ = make_headless_engine(h);
    engine_->log().set_echo(opt_.verbose);
  }
  return *engine_;
}

Scene& ScenarioContext::scene() {
  if (!eng().scene()) scenario_fail("a loaded scene", "no scene loaded yet (use: scene NAME)");
  return *eng().scene();
}

void ScenarioContext::reserve_frames(std::int64_t n) {
  if (opt_.frame_budget <= 0) return;
  // Compares with what is left instead of adding, so a huge n cannot overflow the sum. With a
  // budget of 100 and 90 run, 10 more pass and 11 fail. A budget of 0 or less means no limit.
  if (n > opt_.frame_budget - frames_run_)
    scenario_fail("at most " + std::to_string(opt_.frame_budget) + " frames in this run",
                  std::to_string(frames_run_) + " run and " + std::to_string(n) + " more");
  frames_run_ += n;
}

void ScenarioContext::run_frames(std::int64_t n) {
  // The whole batch is reserved first, so a line that would go over the budget runs none of its
  // frames.
  reserve_frames(n);
  for (std::int64_t i = 0; i < n; ++i) eng().frame(kHeadlessFrame);
}

std::vector<Component*> ScenarioContext::components_of(const std::string& type_name) {
  const TypeInfo* type = Registry::instance().find(type_name);
  if (!type) scenario_fail("a component type", "no type named " + type_name);
  std::vector<Component*> out;
  // The order of this visit is what gives #N its meaning. Only the exact type matches; a component
  // of a derived type is not counted.
  scene().visit([&](GameObject& o) {
    for (auto& c : o.components())
      if (c->type() == type) out.push_back(c.get());
  });
  return out;
}

Component& ScenarioContext::one_component(const std::string& type_name) {
  auto all = components_of(type_name);
  if (all.size() != 1)
    scenario_fail("one " + type_name + " in the scene", std::to_string(all.size()) + " of them");
  return *all[0];
}

Component& ScenarioContext::component_named(const std::string& name) {
  // N counts from 0, so Type#2 needs at least three components. Without a # the type must occur
  // exactly once, since a bare name could not say which is meant.
  const auto hash = name.find('#');
  if (hash == std::string::npos) return one_component(name);
  auto all = components_of(name.substr(0, hash));
  const std::int64_t n = scenario_integer(name.substr(hash + 1));
  if (n < 0 || n >= static_cast<std::int64_t>(all.size()))
    scenario_fail(name, std::to_string(all.size()) + " components of that type");
  return *all[static_cast<std::size_t>(n)];
}

GameObject& ScenarioContext::ref(const std::string& r) {
  if (r.empty()) scenario_fail("an object reference", "an empty one");
  if (r[0] != '@') {
    if (GameObject* o = scene().find_path(r)) return *o;
    scenario_fail("an object at " + r, "none in scene " + scene().name());
  }
  std::string what = r.substr(1);
  // @Type, @Type#N, and either followed by .field or .field[i]
  const auto dot = what.find('.');
  // For @Type#1.parts[2], the text before the dot picks the second Type, and the rest is split
  // below into the field parts and element 2.
  Component* c = &component_named(what.substr(0, dot));
  if (dot == std::string::npos) return c->game_object();
  std::string field = what.substr(dot + 1);
  // -1 means no [i] was written; the field must then hold exactly one object.
  std::int64_t element = -1;
  if (auto br = field.find('['); br != std::string::npos) {
    if (field.back() != ']') scenario_fail("@Type.field[i]", r);
    element = scenario_count(field.substr(br + 1, field.size() - br - 2));
    field = field.substr(0, br);
  }
  int index = -1;
  const FieldInfo* f = c->type()->field_or_family_entry(field, &index);
  if (!f) scenario_fail("a field of " + c->type()->name, "no field " + field);
  auto objs = f->objects(*c, index);
  // An optional reference left unset reads as a null entry.
  for (GameObject* o : objs)
    if (!o) scenario_fail(r + " to name an object", "a reference that is not set");
  if (element < 0) {
    if (objs.size() != 1)
      scenario_fail(r + " to name one object", std::to_string(objs.size()) + " objects");
    return *objs[0];
  }
  if (element >= static_cast<std::int64_t>(objs.size()))
    scenario_fail(r, "the list has " + std::to_string(objs.size()) + " entries");
  return *objs[static_cast<std::size_t>(element)];
}

GameObject& ScenarioContext::contact_other(const std::string& r) {
  if (r.rfind("tag:", 0) == 0) {
    GameObject& o = spawn("(contact " + r + ")", r.substr(4));
    // Remembered so that end_contact can remove it. One object is tracked at a time, so each
    // contact has to be ended before the next begins.
    transient_ = &o;
    return o;
  }
  return ref(r);
}

void ScenarioContext::end_contact() {
  // After a contact with a plain REF transient_ is null, so nothing is destroyed and the engine is
  // not started just for this.
  if (transient_ && eng().scene()) eng().scene()->destroy_now(*transient_);
  transient_ = nullptr;
}

GameObject& ScenarioContext::spawn(const std::string& name, const std::string& tag) {
  GameObject& o = scene().add_object(name);
  o.set_tag(tag);
  o.add<Collider>();
  Renderer& rend = o.add<Renderer>();
  rend.material_instance().color = glm::vec4(1.0f);
  return o;
}

const StaticInfo& ScenarioContext::static_field(const std::string& name) {
  const auto dot = name.find('.');
  if (dot == std::string::npos) scenario_fail("Type.field", name);
  const TypeInfo* type = Registry::instance().find(name.substr(0, dot));
  if (!type) scenario_fail("a component type", "no type named " + name.substr(0, dot));
  const StaticInfo* s = type->static_field(name.substr(dot + 1));
  if (!s)
    scenario_fail("a class-level field of " + type->name, "none named " + name.substr(dot + 1));
  return *s;
}

}  // namespace engine
