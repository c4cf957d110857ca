#include "platform/core/scene_catalog.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace engine {

// ---- text and templates ---------------------------------------------------------

Json parse_scene_text(const std::string& text, const std::string& file) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    throw SceneError(file + ":" + std::to_string(line) + ":" + std::to_string(col) +
                     ": bad JSON: " + what);
  }
}

namespace {

// A tiny arithmetic evaluator for "{N*12+3}": numbers, one variable, + - * / % ( ).
class Expr {
 public:
  Expr(std::string_view s, std::string_view var, double value) : s_(s), var_(var), value_(value) {}
  bool eval(double& out) {
    if (!sum(out)) return false;
    skip();
    return pos_ == s_.size();
  }

 private:
  void skip() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool sum(double& v) {
    if (!product(v)) return false;
    for (;;) {
      skip();
      if (pos_ >= s_.size() || (s_[pos_] != '+' && s_[pos_] != '-')) return true;
      const char op = s_[pos_++];
      double r;
      if (!product(r)) return false;
      v = op == '+' ? v + r : v - r;
    }
  }
  bool product(double& v) {
    if (!atom(v)) return false;
    for (;;) {
      skip();
      if (pos_ >= s_.size() || (s_[pos_] != '*' && s_[pos_] != '/' && s_[pos_] != '%')) return true;
      const char op = s_[pos_++];
      double r;
      if (!atom(r)) return false;
      if (op == '*') v *= r;
      else if (r == 0) return false;
      else if (op == '/') v /= r;
      else v = std::fmod(v, r);
    }
  }
  bool atom(double& v) {
    skip();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      if (!sum(v)) return false;
      skip();
      if (pos_ >= s_.size() || s_[pos_] != ')') return false;
      ++pos_;
      return true;
    }
    if (c == '-') {
      ++pos_;
      if (!atom(v)) return false;
      v = -v;
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      std::size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))
        ++pos_;
      v = std::stod(std::string(s_.substr(start, pos_ - start)));
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
        ++pos_;
      if (s_.substr(start, pos_ - start) != var_) return false;  // another template's
      v = value_;
      return true;
    }
    return false;
  }
  std::string_view s_, var_;
  double value_;
  std::size_t pos_ = 0;
};

std::string format_number(double v) {
  if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  std::ostringstream s;
  s.precision(9);
  s << v;
  return s.str();
}

// Replaces each "{expr}" that uses `var`; a string that is one whole "{expr}"
// becomes a number. Braces that name another variable are left for later.
Json substitute_string(const std::string& s, const std::string& var, double value) {
  std::string out;
  std::size_t i = 0;
  bool whole = false;
  double whole_value = 0;
  while (i < s.size()) {
    const std::size_t open = s.find('{', i);
    if (open == std::string::npos) break;
    const std::size_t close = s.find('}', open);
    if (close == std::string::npos) break;
    double v;
    Expr e(std::string_view(s).substr(open + 1, close - open - 1), var, value);
    out += s.substr(i, open - i);
    if (e.eval(v)) {
      if (open == 0 && close == s.size() - 1) {
        whole = true;
        whole_value = v;
      }
      out += format_number(v);
    } else {
      out += s.substr(open, close - open + 1);
    }
    i = close + 1;
  }
  out += s.substr(std::min(i, s.size()));
  if (whole) {
    if (whole_value == std::floor(whole_value)) return Json(static_cast<long long>(whole_value));
    return Json(whole_value);
  }
  return Json(out);
}

Json substitute(const Json& j, const std::string& var, double value) {
  if (j.is_string()) return substitute_string(j.get<std::string>(), var, value);
  if (j.is_array()) {
    Json out = Json::array();
    for (auto& e : j) out.push_back(substitute(e, var, value));
    return out;
  }
  if (j.is_object()) {
    Json out = Json::object();
    for (auto& [k, v] : j.items()) {
      Json key = substitute_string(k, var, value);
      out[key.is_string() ? key.get<std::string>() : key.dump()] = substitute(v, var, value);
    }
    return out;
  }
  return j;
}

// "1..40" or "2..40,42..50".
bool parse_span(const std::string& s, std::vector<int>& out) {
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, ',')) {
    const auto dots = part.find("..");
    try {
      if (dots == std::string::npos) {
        out.push_back(std::stoi(part));
      } else {
        const int a = std::stoi(part.substr(0, dots)), b = std::stoi(part.substr(dots + 2));
        if (b < a || b - a > 100000) return false;
        for (int i = a; i <= b; ++i) out.push_back(i);
      }
    } catch (...) {
      return false;
    }
  }
  return !out.empty();
}

// Expands {"repeat": "1..40", "as": "N", …} elements of every list, outermost first.
Json expand(const Json& j, const std::string& file) {
  if (j.is_object()) {
    Json out = Json::object();
    for (auto& [k, v] : j.items()) out[k] = expand(v, file);
    return out;
  }
  if (!j.is_array()) return j;
  Json out = Json::array();
  for (auto& e : j) {
    if (!e.is_object() || !e.contains("repeat")) {
      out.push_back(expand(e, file));
      continue;
    }
    std::vector<int> values;
    if (!e["repeat"].is_string() || !parse_span(e["repeat"].get<std::string>(), values))
      throw SceneError(file + ": repeat " + e["repeat"].dump() +
                       " is not a span like \"1..40\" or \"2..40,42..50\"");
    const std::string var = e.value("as", std::string("N"));
    Json tmpl = e.contains("item") ? e["item"] : e;
    if (!e.contains("item")) {
      tmpl.erase("repeat");
      tmpl.erase("as");
    }
    for (int v : values) out.push_back(expand(substitute(tmpl, var, v), file));
  }
  return out;
}

// ---- building ---------------------------------------------------------------------

struct PendingComponent {
  Component* component;
  const TypeInfo* type;
  GameObject* object;
  Json fields;
};

class Builder final : public LoadContext {
 public:
  Builder(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

  GameObject& object_at(const std::string& path) override {
    if (GameObject* o = scene_.find_path(path)) return *o;
    fail("no object at path \"" + path + "\"");
  }
  Material& material(const std::string& name) override {
    if (Material* m = scene_.material(name)) return *m;
    fail("no material named \"" + name + "\" in the scene's materials");
  }
  Texture texture(const std::string& name) override {
    if (!scene_.has_texture(name)) fail("no texture named \"" + name + "\" in the scene's textures");
    return Texture{name};
  }
  std::string where() const override {
    std::string w = file_;
    if (!where_object_.empty()) w += ": " + where_object_;
    if (!where_field_.empty()) w += ": " + where_field_;
    return w;
  }

  void build(const Json& doc) {
    if (!doc.is_object()) fail("a scene file holds one JSON object");
    for (auto& [k, v] : doc.items())
      if (k != "objects" && k != "materials" && k != "textures" && k != "comment")
        fail("unknown key \"" + k + "\" (objects, materials, textures)");
    if (doc.contains("textures")) read_textures(doc["textures"]);
    if (doc.contains("materials")) read_materials(doc["materials"]);
    if (!doc.contains("objects") || !doc["objects"].is_array()) fail("\"objects\" must be a list");
    for (auto& o : doc["objects"]) read_object(o, scene_.root());
    for (auto& p : pending_) wire(p);
    for (auto& p : pending_) check_required(p);
    for (auto& p : pending_) {
      locate(p, "");
      for (auto& c : p.type->checks) c(*p.component, *this);
    }
  }

 private:
  void read_textures(const Json& t) {
    where_field_ = "textures";
    if (t.is_array()) {
      for (auto& n : t) {
        if (!n.is_string()) fail("texture names are strings");
        scene_.add_texture(n.get<std::string>());
      }
    } else if (t.is_object()) {
      for (auto& [name, params] : t.items()) {
        where_field_ = "textures." + name;
        if (!params.is_object()) fail("expected {\"pattern\", \"color\", \"color2\", \"scale\"}");
        TextureStyle style;
        for (auto& [k, v] : params.items()) {
          if (k == "pattern") read_field(style.pattern, v, *this);
          else if (k == "color") read_field(style.color, v, *this);
          else if (k == "color2") read_field(style.color2, v, *this);
          else if (k == "scale") read_field(style.scale, v, *this);
          else fail("unknown key \"" + k + "\" (pattern, color, color2, scale)");
        }
        if (!known_texture_pattern(style.pattern)) fail("unknown pattern \"" + style.pattern + "\"");
        scene_.add_texture(name, style);
      }
    } else {
      fail("expected a list of texture names");
    }
    where_field_.clear();
  }

  void read_materials(const Json& m) {
    if (!m.is_object()) fail("\"materials\" maps names to {\"color\", \"texture\"}");
    for (auto& [name, style] : m.items()) {
      where_field_ = "materials." + name;
      if (!style.is_object()) fail("expected an object");
      Material& mat = scene_.add_material(name);
      for (auto& [k, v] : style.items()) {
        if (k == "color") read_field(mat.color, v, *this);
        else if (k == "texture") read_field(mat.main_texture, v, *this);
        else fail("unknown key \"" + k + "\" (color, texture)");
      }
    }
    where_field_.clear();
  }

  void read_object(const Json& j, GameObject& parent) {
    where_field_.clear();
    if (!j.is_object()) fail("an object entry must be a JSON object");
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
      fail("an object needs a non-empty \"name\"");
    const std::string name = j["name"].get<std::string>();
    if (name.find('/') != std::string::npos) fail("object name \"" + name + "\" contains '/'");
    if (parent.child(name)) {
      where_object_ = parent.path().empty() ? name : parent.path() + "/" + name;
      fail("two objects with this path");
    }
    GameObject& o = parent.add_child(name);
    where_object_ = o.path();
    for (auto& [k, v] : j.items()) {
      where_field_ = k;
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
    where_field_.clear();
    if (j.contains("components")) {
      if (!j["components"].is_array()) fail("\"components\" must be a list");
      for (auto& c : j["components"]) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          fail("a component needs a \"type\"");
        const std::string type_name = c["type"].get<std::string>();
        const TypeInfo* type = Registry::instance().find(type_name);
        if (!type) fail("unknown component type \"" + type_name + "\"");
        Component& comp = o.add_component(Registry::instance().create(*type));
        pending_.push_back({&comp, type, &o, c});
      }
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) fail("\"children\" must be a list");
      for (auto& c : j["children"]) read_object(c, o);
      where_object_ = o.path();
    }
  }

  void locate(const PendingComponent& p, const std::string& field) {
    where_object_ = p.object->path();
    where_field_ = field.empty() ? p.type->name : p.type->name + "." + field;
  }

  void wire(PendingComponent& p) {
    for (auto& [key, value] : p.fields.items()) {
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
        const std::string prefix = key.substr(0, brace);
        const FieldInfo* fam = nullptr;
        for (auto& f : p.type->fields)
          if (!f.indices.empty() && f.name == prefix) fam = &f;
        if (!fam || close != key.size() - 1) fail("no numbered field family \"" + prefix + "\"");
        const std::string var = key.substr(brace + 1, close - brace - 1);
        for (int i : fam->indices) {
          locate(p, prefix + std::to_string(i));
          fam->assign(*p.component, substitute(value, var, i), *this, i);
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
          locate(p, f.name + std::to_string(i));
          if (!f.is_set(*p.component, i)) fail("not set (a reference the component needs)");
        }
      }
    }
  }

  Scene& scene_;
  std::string file_;
  std::string where_object_;
  std::string where_field_;
  std::vector<PendingComponent> pending_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneError(path + ": cannot read the file");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::unique_ptr<Scene> build_scene(Engine& engine, const Json& doc, const std::string& file,
                                   std::string name, int build_index) {
  auto scene = std::make_unique<Scene>(engine, std::move(name), build_index);
  Builder b(*scene, file);
  b.build(expand(doc, file));
  return scene;
}

// ---- catalog ----------------------------------------------------------------------

std::vector<SceneFileHook>& scene_file_hooks() {
  static std::vector<SceneFileHook> hooks;
  return hooks;
}

bool add_scene_file_hook(SceneFileHook hook) {
  scene_file_hooks().push_back(std::move(hook));
  return true;
}

SceneCatalog::SceneCatalog(std::string content_dir) : content_dir_(std::move(content_dir)) {
  const std::string list = content_dir_ + "/scenes/build.json";
  const Json doc = parse_scene_text(read_file(list), list);
  if (!doc.is_array()) throw SceneError(list + ": expected a list of {\"name\", \"file\"}");
  std::set<std::string> names;
  for (auto& e : doc) {
    if (!e.is_object() || !e.contains("name") || !e.contains("file") || !e["name"].is_string() ||
        !e["file"].is_string())
      throw SceneError(list + ": every entry needs a \"name\" and a \"file\"");
    const std::string file = e["file"].get<std::string>();
    if (file.find("..") != std::string::npos || file.starts_with("/"))
      throw SceneError(list + ": scene file \"" + file + "\" must lie inside scenes/");
    if (!names.insert(e["name"].get<std::string>()).second)
      throw SceneError(list + ": scene \"" + e["name"].get<std::string>() + "\" listed twice");
    entries_.push_back({e["name"].get<std::string>(), file});
  }
}

SceneCatalog::~SceneCatalog() = default;

int SceneCatalog::index_of(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return static_cast<int>(i);
  return -1;
}

const Json& SceneCatalog::parsed(const std::string& file) {
  auto& slot = parsed_[file];
  if (!slot) {
    const std::string path = content_dir_ + "/scenes/" + file;
    Json doc = expand(parse_scene_text(read_file(path), file), file);
    for (auto& hook : scene_file_hooks()) hook(doc, content_dir_, file);  // throws: nothing kept
    slot = std::make_unique<Json>(std::move(doc));
  }
  return *slot;
}

std::unique_ptr<Scene> SceneCatalog::build(Engine& engine, int index) {
  if (index < 0 || index >= size())
    throw SceneError("no scene with build index " + std::to_string(index));
  const Entry& e = entries_[index];
  const Json& doc = parsed(e.file);
  auto scene = std::make_unique<Scene>(engine, e.name, index);
  Builder b(*scene, e.file);
  b.build(doc);
  return scene;
}

}  // namespace engine
