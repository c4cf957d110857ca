/*
 * Turns an expanded scene document into objects in a new Scene, in stages. Textures come first,
 * then materials, then the whole object tree with bare components, and after that each component's
 * fields are set, so a field may name an object that stands later in the document. Required fields
 * and the checks of each component type run at the end, when the scene is fully wired. One Builder
 * serves one build and is also the LoadContext that field readers ask for objects, materials and
 * textures; it tracks the current place so that a failure can be reported with it. With a
 * ScenePlan, the same Builder can record what it does or replay an earlier recording.
 */
#include "platform/core/scene_builder.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_limits.h"
#include "platform/core/scene_plan.h"
#include "platform/core/scene_template.h"

namespace engine {

namespace {

// A component that exists but is not wired yet. In a replayed build `fields` is null, which works
// because only wire() reads it and a replay takes its values from the plan instead.
struct PendingComponent {
  Component* component;
  const TypeInfo* type;
  GameObject* object;
  const Json* fields;  // lives in the document, which outlives the build
};

// Where a message points is kept as pointers into the scene and the document;
// the text is made only when something fails.
class Builder final : public LoadContext {
 public:
  // Both references are kept, not copied, so the scene and the file name must outlive the builder.
  Builder(Scene& scene, const std::string& file) : scene_(scene), file_(file) {}

  // A build either fills in `plan` as it goes or, when the plan is ready, makes
  // the objects from it instead of reading the document's objects again.
  void record_into(ScenePlan& plan) { record_ = &plan; }
  void replay_from(const ScenePlan& plan) { replay_ = &plan; }
  bool recorded_whole() const { return record_ok_; }

  // A replayed build asks for the same names in the same order as the build it
  // follows, so each answer is the one that build found (looked up again should
  // the name differ).
  GameObject& object_at(const std::string& path) override {
    // The cursor moves on with each lookup, even when the name differs, so it stays in step with
    // the recorded order. By the time setters ask, replay() has made every object of the plan, so
    // the index is valid.
    if (replay_ && found_objects_ < replay_->found_objects.size()) {
      const ScenePlan::Found& f = replay_->found_objects[found_objects_++];
      if (f.name == path) return *objects_[f.index];
    }
    GameObject* o = scene_.find_path(path);
    if (!o) fail("no object at path \"" + path + "\"");
    if (record_) {
      // An object that did not come from the document's lists, such as one a component created
      // itself, has no index a replay could use. The build goes on with it, but the recording is
      // marked incomplete and will not be used.
      auto it = index_of_.find(o);
      if (it == index_of_.end())
        record_ok_ = false;
      else
        record_->found_objects.push_back({path, it->second});
    }
    return *o;
  }
  Material& material(const std::string& name) override {
    if (replay_ && found_materials_ < replay_->found_materials.size()) {
      const ScenePlan::Found& f = replay_->found_materials[found_materials_++];
      if (f.index < materials_.size() && f.name == name) return *materials_[f.index];
    }
    Material* m = scene_.material(name);
    if (!m) fail("no material named \"" + name + "\" in the scene's materials");
    if (record_) {
      // Materials are recorded by their position in materials_. Replayed builds read the materials
      // section again from the same document, so the third material has index 2 each time.
      auto it = std::find(materials_.begin(), materials_.end(), m);
      if (it == materials_.end())
        record_ok_ = false;
      else
        record_->found_materials.push_back(
            {name, static_cast<std::uint32_t>(it - materials_.begin())});
    }
    return *m;
  }
  // Only checks that the name is listed and hands it back as a Texture. There is no pointer to
  // remember, so nothing is recorded for a replay.
  Texture texture(const std::string& name) override {
    if (!scene_.has_texture(name))
      fail("no texture named \"" + name + "\" in the scene's textures");
    return Texture{name};
  }
  // Joins the file, the object path and the field, leaving out the parts that are empty. With
  // object "UI/Panel", type Image, key "Lvl" and index 3 in mm.json, the result is "mm.json:
  // UI/Panel: Image.Lvl3". An index of 0 is printed too; only a negative one means there is none.
  std::string where() const override {
    std::string w = file_;
    std::string object = at_object_ ? at_object_->path() : std::string();
    if (!at_new_name_.empty()) {
      if (!object.empty()) object += '/';
      object += at_new_name_;
    }
    if (!object.empty()) (w += ": ") += object;
    std::string field(at_section_);
    if (at_type_) field = at_type_->name;
    if (!at_key_.empty()) {
      if (!field.empty()) field += '.';
      field += at_key_;
    }
    if (at_index_ >= 0) field += std::to_string(at_index_);
    if (!field.empty()) (w += ": ") += field;
    return w;
  }

  void build(const Json& doc) {
    if (!doc.is_object()) fail("a scene file holds one JSON object");
    for (auto& [k, v] : doc.items())
      if (k != "objects" && k != "materials" && k != "textures" && k != "comment")
        fail("unknown key \"" + k + "\" (objects, materials, textures)");
    // Lookups find only what the scene already holds, so textures must be registered before the
    // materials that name them, and both before any component is wired.
    if (auto t = doc.find("textures"); t != doc.end()) read_textures(*t);
    if (auto m = doc.find("materials"); m != doc.end()) read_materials(*m);
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) fail("\"objects\" must be a list");
    if (replay_) {
      replay(*replay_);
    } else {
      scene_.root().reserve(objects->size(), 0);
      read_list(*objects, scene_.root(), ScenePlan::kTop, 0);
      // pending_ and the plan's components grow together in read_object(), so index i means the
      // same component in both. Storing the end of the assigns after each wire() gives every
      // component its own slice of that list.
      for (std::size_t i = 0; i < pending_.size(); ++i) {
        wire(pending_[i]);
        if (record_)
          record_->components[i].assigns_end = static_cast<std::uint32_t>(record_->assigns.size());
      }
      // Runs only after all wiring, and not on a replay: a plan becomes ready only when a build
      // passed this test with the same document.
      for (auto& p : pending_) check_required(p);
    }
    for (auto& p : pending_) {
      // The empty field name clears the key left by the previous step, so a failing check is
      // reported against the component type alone.
      locate(p, "");
      for (auto& c : p.type->checks) c(*p.component, *this);
    }
  }

 private:
  // The three functions from here on set the place that where() reports, and must run before the
  // step that may fail. They store views and pointers without copying, so the text given has to
  // stay alive until the place changes.
  void at_section(std::string_view section, std::string_view key) {
    at_object_ = nullptr;
    at_type_ = nullptr;
    at_index_ = -1;
    at_section_ = section;
    at_key_ = key;
  }
  void at_object(const GameObject* o, std::string_view key = {}) {
    at_object_ = o;
    at_new_name_ = {};
    at_section_ = {};
    at_type_ = nullptr;
    at_key_ = key;
    at_index_ = -1;
  }
  void locate(const PendingComponent& p, std::string_view field, int index = -1) {
    at_object(p.object, field);
    at_type_ = p.type;
    at_index_ = index;
  }

  // The objects, components and setter calls the recorded build made, made
  // again; the checks run after, as in any build.
  void replay(const ScenePlan& plan) {
    objects_.reserve(plan.objects.size());
    pending_.reserve(plan.components.size());
    const Registry& registry = Registry::instance();
    // One iterator runs through the components of all objects. That works because recording adds
    // an object's components before it goes down into the children, the same order in which the
    // objects are listed.
    auto type = plan.components.begin();
    for (const ScenePlan::Object& po : plan.objects) {
      // A parent is recorded before its children, so its index is always smaller than the child's
      // and objects_ already holds it.
      GameObject& parent = po.parent == ScenePlan::kTop ? scene_.root() : *objects_[po.parent];
      GameObject& o = parent.add_child(*po.name);
      objects_.push_back(&o);
      o.reserve(po.children, po.components);
      if (!po.tag.empty()) o.set_tag(po.tag);
      if (!po.active) o.set_active(false);
      o.set_local_position(po.position);
      o.set_local_rotation(po.rotation);
      for (std::uint32_t k = 0; k < po.components; ++k, ++type) {
        Component& comp = o.add_component(registry.create(*type->type));
        pending_.push_back({&comp, type->type, &o, nullptr});
      }
    }
    // The cursor is never reset between components. With ends of 3, 3 and 5, the first component
    // gets assigns 0 to 2, the second gets none and the third gets 3 and 4.
    auto a = plan.assigns.begin();
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      PendingComponent& p = pending_[i];
      for (const auto end = plan.assigns.begin() + plan.components[i].assigns_end; a != end; ++a) {
        locate(p, a->key, a->where_index);
        // A prepared setter wins because its value was read while recording. Otherwise the field
        // reads its JSON value again, which may look up objects or materials in this scene. An
        // entry with neither is the component's "enabled" flag.
        if (a->set)
          a->set(*p.component);
        else if (a->field)
          a->field->assign(*p.component, *a->value, *this, a->index);
        else
          p.component->set_enabled(a->enabled);
      }
    }
  }

  // Accepts a plain list of names, which get the default style, or an object that maps each name
  // to its style settings.
  void read_textures(const Json& t) {
    at_section("textures", {});
    if (t.is_array()) {
      for (auto& n : t) {
        if (!n.is_string()) fail("texture names are strings");
        scene_.add_texture(n.get<std::string>());
      }
    } else if (t.is_object()) {
      for (auto& [name, params] : t.items()) {
        at_section("textures", name);
        if (!params.is_object()) fail("expected {\"pattern\", \"color\", \"color2\", \"scale\"}");
        TextureStyle style;
        for (auto& [k, v] : params.items()) {
          if (k == "pattern")
            read_field(style.pattern, v, *this);
          else if (k == "color")
            read_field(style.color, v, *this);
          else if (k == "color2")
            read_field(style.color2, v, *this);
          else if (k == "scale")
            read_field(style.scale, v, *this);
          else
            fail("unknown key \"" + k + "\" (pattern, color, color2, scale)");
        }
        // Tested after all keys are read, so the pattern is checked whether it was given or left
        // at its default.
        if (!known_texture_pattern(style.pattern))
          fail("unknown pattern \"" + style.pattern + "\"");
        scene_.add_texture(name, style);
      }
    } else {
      fail("expected a list of texture names");
    }
    // Clears the place, so that a later fault outside this section names just the file.
    at_section({}, {});
  }

  void read_materials(const Json& m) {
    at_section("materials", {});
    if (!m.is_object()) fail("\"materials\" maps names to {\"color\", \"texture\"}");
    for (auto& [name, style] : m.items()) {
      at_section("materials", name);
      if (!style.is_object()) fail("expected an object");
      Material& mat = scene_.add_material(name);
      materials_.push_back(&mat);
      for (auto& [k, v] : style.items()) {
        if (k == "color")
          read_field(mat.color, v, *this);
        else if (k == "texture")
          read_field(mat.main_texture, v, *this);
        else
          fail("unknown key \"" + k + "\" (color, texture)");
      }
      // Copied after the loop, so it matches the final color whether the file gave one or the
      // material kept its default.
      mat.content_color = mat.color;
    }
    at_section({}, {});
  }

  // One list of objects under `parent`; names are unique among siblings.
  void read_list(const Json& list, GameObject& parent, std::uint32_t parent_index, int depth) {
    std::unordered_set<std::string_view> names;
    names.reserve(list.size());
    for (auto& j : list) {
      at_object(&parent);
      if (!j.is_object()) fail("an object entry must be a JSON object");
      auto name_it = j.find("name");
      if (name_it == j.end() || !name_it->is_string() ||
          name_it->get_ref<const std::string&>().empty())
        fail("an object needs a non-empty \"name\"");
      const std::string& name = name_it->get_ref<const std::string&>();
      // A slash separates the parts of an object path, so a name holding one could not be told
      // from a nested path.
      if (name.find('/') != std::string::npos) fail("object name \"" + name + "\" contains '/'");
      if (!names.insert(name).second) {
        // The child was never made, so the place is still the parent. The refused name is added to
        // it, giving for example "UI/Panel" for a second Panel under UI.
        at_new_name_ = name;
        fail("two objects with this path");
      }
      GameObject& o = parent.add_child(name);
      std::uint32_t index = 0;
      if (record_) {
        index = static_cast<std::uint32_t>(record_->objects.size());
        // The two zeros are the child and component counts; read_object() fills them in along with
        // the tag, flag and pose. The entry must be added before the children are read so that
        // they can refer to its index.
        record_->objects.push_back({&name, parent_index, 0, 0, true, {}, {}, {}});
        index_of_.emplace(&o, index);
      }
      read_object(j, o, index, depth);
    }
  }

  void read_object(const Json& j, GameObject& o, std::uint32_t index, int depth) {
    // Components and children are only let through here and handled below, so the object's own
    // tag, flag and pose are set first, whatever the order of the keys.
    for (auto& [k, v] : j.items()) {
      at_object(&o, k);
      if (k == "name") continue;
      if (k == "tag") {
        std::string tag;
        read_field(tag, v, *this);
        o.set_tag(tag);
      } else if (k == "active") {
        bool a = true;
        read_field(a, v, *this);
        o.set_active(a);  // the scene is not live yet: no hooks run
      } else if (k == "position") {
        glm::vec3 p;
        read_field(p, v, *this);
        o.set_local_position(p);
      } else if (k == "rotation") {  // degrees about x, then y, then z
        glm::vec3 e;
        read_field(e, v, *this);
        // For example, [0, 90, 0] becomes a quaternion with w and y of about 0.707 and x and z of
        // 0.
        o.set_local_rotation(glm::quat(glm::radians(e)));
      } else if (k != "children" && k != "components" && k != "comment") {
        fail("unknown key (name, tag, active, position, rotation, components, children)");
      }
    }
    at_object(&o);
    // Values are taken from the object, not from the JSON, so the defaults of absent keys are
    // recorded as well. The reference is used only in this block, because reading children grows
    // the vector and may move its elements.
    if (record_) {
      ScenePlan::Object& po = record_->objects[index];
      po.active = o.active_self();
      po.tag = o.tag();
      po.position = o.local_position();
      po.rotation = o.local_rotation();
    }
    auto comps = j.find("components");
    auto children = j.find("children");
    o.reserve(children != j.end() && children->is_array() ? children->size() : 0,
              comps != j.end() && comps->is_array() ? comps->size() : 0);
    if (comps != j.end()) {
      if (!comps->is_array()) fail("\"components\" must be a list");
      if (record_) record_->objects[index].components = static_cast<std::uint32_t>(comps->size());
      for (auto& c : *comps) {
        at_object(&o);
        auto type_it = c.is_object() ? c.find("type") : c.end();
        if (!c.is_object() || type_it == c.end() || !type_it->is_string())
          fail("a component needs a \"type\"");
        const std::string& type_name = type_it->get_ref<const std::string&>();
        const TypeInfo* type = Registry::instance().find(type_name);
        if (!type) fail("unknown component type \"" + type_name + "\"");
        Component& comp = o.add_component(Registry::instance().create(*type));
        // Fields are not read yet, since they may name objects that do not exist at this point.
        pending_.push_back({&comp, type, &o, &c});
        if (record_) record_->components.push_back({type, 0});
      }
    }
    if (children != j.end()) {
      if (!children->is_array()) fail("\"children\" must be a list");
      // Top-level objects have depth 0, so with a limit of 32 an object at depth 31 may not have a
      // "children" list, not even an empty one.
      if (depth + 1 >= kMaxChildrenDepth)
        fail("children nested deeper than " + std::to_string(kMaxChildrenDepth) + " levels");
      if (record_) record_->objects[index].children = static_cast<std::uint32_t>(children->size());
      read_list(*children, o, index, depth + 1);
    }
  }

  // Sets the fields of one component in the order of its entry's keys. Each step that sets
  // something is also added to the plan when recording, so that a replay makes the same calls in
  // the same order.
  void wire(PendingComponent& p) {
    for (auto& [key, value] : p.fields->items()) {
      locate(p, key);
      if (key == "type") continue;
      if (key == "enabled") {
        bool e = true;
        read_field(e, value, *this);
        p.component->set_enabled(e);
        if (record_) record_->assigns.push_back({nullptr, nullptr, key, -1, -1, e, {}});
        continue;
      }
      const auto brace = key.find('{');
      if (brace != std::string::npos) {  // "Lvl{N}": "Levels/Lvl{N}"
        // In "Lvl{N}" the braces are at 3 and 5, so the prefix is "Lvl" and the variable is "N".
        // The closing brace must be the last character; a missing one fails the same test.
        const auto close = key.find('}', brace);
        const std::string_view prefix = std::string_view(key).substr(0, brace);
        const FieldInfo* fam = nullptr;
        for (auto& f : p.type->fields)
          if (!f.indices.empty() && f.name == prefix) fam = &f;
        if (!fam || close != key.size() - 1)
          fail("no numbered field family \"" + std::string(prefix) + "\"");
        const std::string_view var = std::string_view(key).substr(brace + 1, close - brace - 1);
        // The pattern is filled in once for each index the family declares, so one entry sets
        // every member.
        for (int i : fam->indices) {
          locate(p, fam->name, i);
          Json member;
          try {
            member = substituted(value, var, i);
          } catch (const TemplateFault& f) {
            fail(f.what());
          }
          if (record_) {
            // The plan keeps a pointer to the substituted value, so the value must outlive this
            // loop. members is a deque, where adding at the end leaves earlier elements in place.
            record_->members.push_back(std::move(member));
            fam->assign(*p.component, record_->members.back(), *this, i);
            record_->assigns.push_back({fam, &record_->members.back(), fam->name, i, i, true, {}});
          } else {
            fam->assign(*p.component, member, *this, i);
          }
        }
        continue;
      }
      int index = -1;
      const FieldInfo* f = p.type->field_or_family_entry(key, &index);
      if (!f) fail("unknown field");
      if (record_ && f->prepare && index < 0) {
        // Read once, set by this build and every later one in the same way.
        auto set = f->prepare(value, *this);
        set(*p.component);
        // The where_index of -1 matters for a single family entry such as "Lvl3": the key already
        // holds the number, and a second one would make the message say "Lvl33".
        record_->assigns.push_back({f, &value, key, -1, index, true, std::move(set)});
        continue;
      }
      f->assign(*p.component, value, *this, index);
      if (record_) record_->assigns.push_back({f, &value, key, -1, index, true, {}});
    }
  }

  // A required family counts as set only when each of its indices is set; one gap fails the build
  // and is named with its number.
  void check_required(const PendingComponent& p) {
    for (auto& f : p.type->fields) {
      if (!f.required) continue;
      if (f.indices.empty()) {
        locate(p, f.name);
        if (!f.is_set(*p.component, -1)) fail("not set (a reference the component needs)");
      } else {
        for (int i : f.indices) {
          locate(p, f.name, i);
          if (!f.is_set(*p.component, i)) fail("not set (a reference the component needs)");
        }
      }
    }
  }

  Scene& scene_;
  const std::string& file_;
  const GameObject* at_object_ = nullptr;
  std::string_view at_new_name_;  // an object refused before it was made
  std::string_view at_section_;
  const TypeInfo* at_type_ = nullptr;
  std::string_view at_key_;
  int at_index_ = -1;
  std::vector<PendingComponent> pending_;
  ScenePlan* record_ = nullptr;
  bool record_ok_ = true;
  std::unordered_map<const GameObject*, std::uint32_t> index_of_;  // while recording
  const ScenePlan* replay_ = nullptr;
  std::vector<GameObject*> objects_;  // while replaying: the plan's objects, made
  std::vector<Material*> materials_;  // in the order the scene file names them
  std::size_t found_objects_ = 0;
  std::size_t found_materials_ = 0;
};

}  // namespace

std::unique_ptr<Scene> build_expanded_scene(Engine& engine, const Json& doc,
                                            const std::string& file, std::string name,
                                            int build_index, ScenePlan* plan) {
  auto scene = std::make_unique<Scene>(engine, std::move(name), build_index);
  // The first good build only sets built_once, the second records, and from the third on the plan
  // is replayed.
  const bool recording = plan && !plan->ready && plan->built_once;
  try {
    Builder builder(*scene, file);
    if (recording) {
      plan->clear();
      builder.record_into(*plan);
    } else if (plan && plan->ready) {
      builder.replay_from(*plan);
    }
    builder.build(doc);
    // Needed on a recording build too, because clear() above has reset the flag.
    if (plan && !plan->ready) plan->built_once = true;
    if (recording) {
      // When the recording is incomplete, clear() drops built_once as well, so the next build
      // counts as the first again. The scene itself is still good and is returned.
      if (builder.recorded_whole())
        plan->ready = true;
      else
        plan->clear();
    }
  } catch (const SceneError&) {
    // A partly filled plan must not survive a failed build. A ready plan is left as it was, since
    // a replay only reads it.
    if (plan && !plan->ready) plan->clear();
    throw;
  } catch (const std::exception& e) {
    if (plan && !plan->ready) plan->clear();
    // Whatever else goes wrong while building, the message still names the file.
    throw SceneError(file + ": " + e.what());
  }
  return scene;
}

// Expands a private copy, so the caller's document stays unchanged. No plan is passed: it would
// point into that copy, which is gone when this function returns.
std::unique_ptr<Scene> build_scene(Engine& engine, const Json& doc, const std::string& file,
                                   std::string name, int build_index) {
  Json expanded = doc;
  expand_templates(expanded, file);
  return build_expanded_scene(engine, expanded, file, std::move(name), build_index);
}

}  // namespace engine
