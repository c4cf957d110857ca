#include "platform/core/scene_builder.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_limits.h"
#include "platform/core/scene_template.h"

namespace engine {

namespace {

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
  Builder(Scene& scene, const std::string& file) : scene_(scene), file_(file) {}

  GameObject& object_at(const std::string& path) override {
    if (GameObject* o = scene_.find_path(path)) return *o;
    fail("no object at path \"" + path + "\"");
  }
  Material& material(const std::string& name) override {
    if (Material* m = scene_.material(name)) return *m;
    fail("no material named \"" + name + "\" in the scene's materials");
  }
  Texture texture(const std::string& name) override {
    if (!scene_.has_texture(name))
      fail("no texture named \"" + name + "\" in the scene's textures");
    return Texture{name};
  }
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
    if (auto t = doc.find("textures"); t != doc.end()) read_textures(*t);
    if (auto m = doc.find("materials"); m != doc.end()) read_materials(*m);
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) fail("\"objects\" must be a list");
    read_list(*objects, scene_.root(), 0);
    for (auto& p : pending_) wire(p);
    for (auto& p : pending_) check_required(p);
    for (auto& p : pending_) {
      locate(p, "");
      for (auto& c : p.type->checks) c(*p.component, *this);
    }
  }

 private:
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
        if (!known_texture_pattern(style.pattern))
          fail("unknown pattern \"" + style.pattern + "\"");
        scene_.add_texture(name, style);
      }
    } else {
      fail("expected a list of texture names");
    }
    at_section({}, {});
  }

  void read_materials(const Json& m) {
    at_section("materials", {});
    if (!m.is_object()) fail("\"materials\" maps names to {\"color\", \"texture\"}");
    for (auto& [name, style] : m.items()) {
      at_section("materials", name);
      if (!style.is_object()) fail("expected an object");
      Material& mat = scene_.add_material(name);
      for (auto& [k, v] : style.items()) {
        if (k == "color")
          read_field(mat.color, v, *this);
        else if (k == "texture")
          read_field(mat.main_texture, v, *this);
        else
          fail("unknown key \"" + k + "\" (color, texture)");
      }
    }
    at_section({}, {});
  }

  // One list of objects under `parent`; names are unique among siblings.
  void read_list(const Json& list, GameObject& parent, int depth) {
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
      if (name.find('/') != std::string::npos) fail("object name \"" + name + "\" contains '/'");
      if (!names.insert(name).second) {
        at_new_name_ = name;
        fail("two objects with this path");
      }
      read_object(j, parent.add_child(name), depth);
    }
  }

  void read_object(const Json& j, GameObject& o, int depth) {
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
        o.set_local_rotation(glm::quat(glm::radians(e)));
      } else if (k != "children" && k != "components" && k != "comment") {
        fail("unknown key (name, tag, active, position, rotation, components, children)");
      }
    }
    at_object(&o);
    if (auto comps = j.find("components"); comps != j.end()) {
      if (!comps->is_array()) fail("\"components\" must be a list");
      for (auto& c : *comps) {
        at_object(&o);
        auto type_it = c.is_object() ? c.find("type") : c.end();
        if (!c.is_object() || type_it == c.end() || !type_it->is_string())
          fail("a component needs a \"type\"");
        const std::string& type_name = type_it->get_ref<const std::string&>();
        const TypeInfo* type = Registry::instance().find(type_name);
        if (!type) fail("unknown component type \"" + type_name + "\"");
        Component& comp = o.add_component(Registry::instance().create(*type));
        pending_.push_back({&comp, type, &o, &c});
      }
    }
    if (auto children = j.find("children"); children != j.end()) {
      if (!children->is_array()) fail("\"children\" must be a list");
      if (depth + 1 >= kMaxChildrenDepth)
        fail("children nested deeper than " + std::to_string(kMaxChildrenDepth) + " levels");
      read_list(*children, o, depth + 1);
    }
  }

  void wire(PendingComponent& p) {
    for (auto& [key, value] : p.fields->items()) {
      locate(p, key);
      if (key == "type") continue;
      if (key == "enabled") {
        bool e = true;
        read_field(e, value, *this);
        p.component->set_enabled(e);
        continue;
      }
      const auto brace = key.find('{');
      if (brace != std::string::npos) {  // "Lvl{N}": "Levels/Lvl{N}"
        const auto close = key.find('}', brace);
        const std::string_view prefix = std::string_view(key).substr(0, brace);
        const FieldInfo* fam = nullptr;
        for (auto& f : p.type->fields)
          if (!f.indices.empty() && f.name == prefix) fam = &f;
        if (!fam || close != key.size() - 1)
          fail("no numbered field family \"" + std::string(prefix) + "\"");
        const std::string_view var = std::string_view(key).substr(brace + 1, close - brace - 1);
        for (int i : fam->indices) {
          locate(p, fam->name, i);
          Json member;
          try {
            member = substituted(value, var, i);
          } catch (const TemplateFault& f) {
            fail(f.what());
          }
          fam->assign(*p.component, member, *this, i);
        }
        continue;
      }
      int index = -1;
      const FieldInfo* f = p.type->field_or_family_entry(key, &index);
      if (!f) fail("unknown field");
      f->assign(*p.component, value, *this, index);
    }
  }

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
};

}  // namespace

std::unique_ptr<Scene> build_expanded_scene(Engine& engine, const Json& doc,
                                            const std::string& file, std::string name,
                                            int build_index) {
  auto scene = std::make_unique<Scene>(engine, std::move(name), build_index);
  try {
    Builder(*scene, file).build(doc);
  } catch (const SceneError&) {
    throw;
  } catch (const std::exception& e) {
    // Whatever else goes wrong while building, the message still names the file.
    throw SceneError(file + ": " + e.what());
  }
  return scene;
}

std::unique_ptr<Scene> build_scene(Engine& engine, const Json& doc, const std::string& file,
                                   std::string name, int build_index) {
  Json expanded = doc;
  expand_templates(expanded, file);
  return build_expanded_scene(engine, expanded, file, std::move(name), build_index);
}

}  // namespace engine
