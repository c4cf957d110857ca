#include "platform/levels/pieces.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace levels {

namespace {

// A local static is built on first use, so pieces can register from namespace-scope initialisers
// in other files whatever order those run in. Map nodes stay put, which keeps handed-out Piece
// pointers valid.
std::map<std::string, Piece>& table() {
  static std::map<std::string, Piece> pieces;
  return pieces;
}

// "w=3:0.5..30" → name w, default 3, range 0.5 to 30; "x" → name x, no default.
PieceArgs::Param read_param(const std::string& piece, const std::string& p) {
  PieceArgs::Param out;
  std::string decl = p;
  if (const auto colon = decl.find(':'); colon != std::string::npos) {
    const std::string range = decl.substr(colon + 1);
    decl.resize(colon);
    const auto dots = range.find("..");
    char* end = nullptr;
    const std::string lo = range.substr(0, dots),
                      hi = dots == std::string::npos ? "" : range.substr(dots + 2);
    out.lo = std::strtof(lo.c_str(), &end);
    const bool lo_ok = !lo.empty() && *end == '\0';
    out.hi = std::strtof(hi.c_str(), &end);
    if (dots == std::string::npos || !lo_ok || hi.empty() || *end != '\0' || !(out.lo <= out.hi))
      throw std::logic_error("piece " + piece + ": parameter \"" + p + "\" has no range LO..HI");
    out.ranged = true;
  }
  const auto eq = decl.find('=');
  out.name = decl.substr(0, eq);
  if (eq != std::string::npos) {
    out.fallback = decl.substr(eq + 1);
    out.has_default = true;
  }
  if (!out.ranged) {
    // The usual names keep to what a level can use unless a piece declares otherwise:
    // sizes up to a large building's, heights of a few storeys of deck, headings.
    static const std::map<std::string, std::pair<float, float>> kUsual = {
        {"w", {0.0f, 500.0f}},         {"l", {0.0f, 500.0f}},  {"h", {0.0f, 500.0f}},
        {"gw", {0.0f, 500.0f}},        {"r", {0.0f, 2000.0f}}, {"y", {-50.0f, 500.0f}},
        {"heading", {-720.0f, 720.0f}}};
    if (auto it = kUsual.find(out.name); it != kUsual.end()) {
      std::tie(out.lo, out.hi) = it->second;
      out.ranged = true;
    }
  }
  return out;
}

std::string all_params(const Piece& p) {
  std::string s;
  for (auto& list : {p.params, p.options})
    for (auto& n : list) {
      if (!s.empty()) s += ' ';
      s.append(n, 0, n.find_first_of("=:"));
    }
  return s;
}

// 0.5, 30, -180: as a designer writes them.
std::string number_text(float v) {
  char out[32];
  std::snprintf(out, sizeof out, "%g", static_cast<double>(v));
  return out;
}

// Each piece's parameters, read once when it registers: its positional ones first,
// in order, then its options, each with its default where it has one.
std::map<const Piece*, std::vector<PieceArgs::Param>>& param_lists() {
  static std::map<const Piece*, std::vector<PieceArgs::Param>> s;
  return s;
}

const std::vector<PieceArgs::Param>& params_of(const Piece& piece) {
  return param_lists().at(&piece);
}

}  // namespace

bool register_piece(Piece piece) {
  // Two pieces under one name would leave every level line of the second read
  // by the first: a fault of the code, told at start rather than found in play.
  if (table().count(piece.name))
    throw std::logic_error("piece " + piece.name + " is registered twice");
  std::vector<PieceArgs::Param> params;
  for (auto* list : {&piece.params, &piece.options})
    for (auto& p : *list) params.push_back(read_param(piece.name, p));
  auto [it, added] = table().emplace(piece.name, std::move(piece));
  param_lists()[&it->second] = std::move(params);
  return added;
}

const Piece* find_piece(const std::string& name) {
  auto it = table().find(name);
  return it == table().end() ? nullptr : &it->second;
}

std::vector<const Piece*> all_pieces() {
  std::vector<const Piece*> out;
  for (auto& [n, p] : table()) out.push_back(&p);
  return out;
}

// ---- arguments ------------------------------------------------------------------

PieceArgs::PieceArgs(const Piece& piece, const PieceLine& line, const std::string& file)
    : file_(file), piece_(piece.name), line_(line.line) {
  const std::vector<Param>& params = params_of(piece);
  values_.reserve(params.size());
  for (const Param& p : params) values_.push_back({&p, p.fallback, false, p.has_default});
  if (line.positional.size() > piece.params.size())
    fail("takes at most " + std::to_string(piece.params.size()) + " plain values (" +
         all_params(piece) + "), found " + std::to_string(line.positional.size()));
  // The positional parameters come first in the piece's list, in order.
  for (std::size_t i = 0; i < line.positional.size(); ++i) {
    values_[i].value = line.positional[i];
    values_[i].given = values_[i].set = true;
  }
  for (auto& [k, v] : line.options) {
    Value* slot = find(k);
    if (!slot) fail("unknown option \"" + k + "\" (" + all_params(piece) + ")");
    if (slot->given) fail("\"" + k + "\" given twice");
    slot->value = v;
    slot->given = slot->set = true;
  }
  for (const Value& v : values_)
    if (!v.set) fail("needs \"" + v.param->name + "\" (" + all_params(piece) + ")");
}

const PieceArgs::Value* PieceArgs::find(const std::string& name) const {
  for (const Value& v : values_)
    if (v.param->name == name) return &v;
  return nullptr;
}

PieceArgs::Value* PieceArgs::find(const std::string& name) {
  return const_cast<Value*>(std::as_const(*this).find(name));
}

void PieceArgs::fail(const std::string& what) const {
  throw engine::SceneError(file_ + ":" + std::to_string(line_) + ": " + piece_ + ": " + what);
}

const std::string& PieceArgs::raw(const std::string& name) const {
  const Value* v = find(name);
  if (!v) fail("has no parameter \"" + name + "\"");  // a piece's own fault
  return v->value;
}

// Read as a double, so a value a float cannot hold (1e-45, 1e39) is judged by the
// range, not taken for a word; every range keeps to values a float holds.
double PieceArgs::number(const std::string& name, const Param** param) const {
  const Value* slot = find(name);
  if (!slot) fail("has no parameter \"" + name + "\"");  // a piece's own fault
  *param = slot->param;
  const std::string& s = slot->value;
  char* end = nullptr;
  const double v = s.empty() || std::isspace(static_cast<unsigned char>(s[0]))
                       ? std::nan("")
                       : std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || std::isnan(v))
    fail(name + " must be a number, found \"" + s + "\"");
  return v;
}

float PieceArgs::num(const std::string& name) const {
  const Param* p = nullptr;
  const double v = number(name, &p);
  if (!(v >= p->lo && v <= p->hi)) {
    if (p->ranged)
      fail(name + " must be from " + number_text(p->lo) + " to " + number_text(p->hi) +
           ", found \"" + raw(name) + "\"");
    fail(name + " must be inside the world (" + number_text(p->lo) + " to " + number_text(p->hi) +
         " m), found \"" + raw(name) + "\"");
  }
  return static_cast<float>(v);
}

int PieceArgs::count(const std::string& name) const {
  const Param* p = nullptr;
  const double v = number(name, &p);
  const double lo = p->ranged ? std::max(0.0, double(p->lo)) : 0.0;
  const double hi = p->ranged ? std::min(1000.0, double(p->hi)) : 1000.0;
  if (!(v >= lo && v <= hi) || v != std::floor(v))
    fail(name + " must be a whole number from " + number_text(float(lo)) + " to " +
         number_text(float(hi)) + ", found \"" + raw(name) + "\"");
  return static_cast<int>(v);
}

std::string PieceArgs::text(const std::string& name) const {
  return raw(name);
}

bool PieceArgs::given(const std::string& name) const {
  // An undeclared name gives false here, where raw() would fail, so shared code can ask for an
  // option only some pieces have.
  const Value* v = find(name);
  return v && v->given;
}

// ---- output ---------------------------------------------------------------------

std::string LevelOut::name(const PieceArgs& a, const std::string& prefix) {
  if (a.given("name")) {
    const std::string n = a.text("name");
    if (n.front() == '/' || n.back() == '/' || n.find("//") != std::string::npos)
      a.fail("name \"" + n + "\" is not a path of names");
    if (names_.count(n)) a.fail("name \"" + n + "\" is already used in this level");
    names_.insert(n);
    return n;
  }
  // The reference keeps the count per prefix across calls. If Cone1 was taken by name=, the first
  // automatic cone becomes Cone2.
  for (int& i = next_number_[prefix];;) {
    const std::string n = prefix + std::to_string(++i);
    if (names_.insert(n).second) return n;
  }
}

// Where an object sits in its list, by its path in the level: objects are only ever
// appended, so the place stays good. A name not placed by add() (a child a piece
// made inside its object) is looked for in the list, as the last one of that name.
Json* LevelOut::child(Json& list, const std::string& path, const std::string& part) {
  if (auto it = index_.find(path); it != index_.end() && it->second < list.size())
    if (Json& o = list[it->second]; o.is_object() && o.value("name", "") == part) return &o;
  Json* found = nullptr;
  for (auto& o : list)
    if (o.is_object() && o.value("name", "") == part) found = &o;
  return found;
}

Json& LevelOut::add(const std::string& name, Json object) {
  ++added_;
  names_.insert(name);
  Json* list = &objects_;
  std::string rest = name, path;
  for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
    const std::string group = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
    path += (path.empty() ? "" : "/") + group;
    Json* found = child(*list, path, group);
    if (!found) {
      list->push_back(Json{{"name", group}, {"children", Json::array()}});
      index_[path] = list->size() - 1;
      found = &list->back();
    }
    if (!found->contains("children")) (*found)["children"] = Json::array();
    list = &(*found)["children"];
  }
  path += (path.empty() ? "" : "/") + rest;
  object["name"] = rest;
  list->push_back(std::move(object));
  index_[path] = list->size() - 1;
  return list->back();
}

Json* LevelOut::find(const std::string& name) {
  Json* list = &objects_;
  std::string rest = name, path;
  for (;;) {
    const auto slash = rest.find('/');
    const std::string part = rest.substr(0, slash);
    path += (path.empty() ? "" : "/") + part;
    Json* found = child(*list, path, part);
    if (!found || slash == std::string::npos) return found;
    if (!found->contains("children")) return nullptr;
    list = &(*found)["children"];
    rest = rest.substr(slash + 1);
  }
}

void LevelOut::use_material(const std::string& name, const std::string& colour) {
  materials_.emplace(name, colour);
}

void LevelOut::finish() {
  // A step may add or find objects but must not call later(), which would grow the list being
  // walked.
  for (auto& step : later_) step(*this);
  later_.clear();
}

// ---- geometry -------------------------------------------------------------------

glm::vec3 place(glm::vec3 origin, float heading_deg, glm::vec3 local) {
  const float h = glm::radians(heading_deg);
  const float c = std::cos(h), s = std::sin(h);
  // At heading 90 the cosine is 0 and the sine 1, so local (0, 0, 1) lands at +x and local (1, 0,
  // 0) at -z.
  return origin + glm::vec3(local.x * c + local.z * s, local.y, -local.x * s + local.z * c);
}

float heading_of(glm::vec2 a, glm::vec2 b) {
  return glm::degrees(std::atan2(b.x - a.x, b.y - a.y));
}

namespace {
// Keeps scene files free of float noise such as 1.0000001.
double tidy(float v) {
  const double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
  return r == 0.0 ? 0.0 : r;
}
Json vec(glm::vec3 v) {
  Json a(Json::value_t::array);
  auto& list = a.get_ref<Json::array_t&>();
  list.reserve(3);
  for (float c : {v.x, v.y, v.z}) list.emplace_back(tidy(c));
  return a;
}
// Built key by key: a braced list makes (and then takes apart) a pair per key,
// and the pieces make thousands of these.
Json& put(Json& o, const char* key, Json value) {
  Json& slot = o.get_ref<Json::object_t&>()[key];
  slot = std::move(value);
  return slot;
}
}  // namespace

Json object_at(glm::vec3 pos, float heading_deg, float pitch_deg) {
  Json o(Json::value_t::object);
  put(o, "position", vec(pos));
  if (heading_deg != 0.0f || pitch_deg != 0.0f)
    put(o, "rotation", vec(glm::vec3(pitch_deg, heading_deg, 0.0f)));
  // The array is present even when empty, so callers can push components to it at once.
  put(o, "components", Json(Json::value_t::array));
  return o;
}

Json collider(const std::string& shape, glm::vec3 size, bool trigger, glm::vec3 center) {
  Json c(Json::value_t::object);
  put(c, "type", "Collider");
  put(c, "size", vec(size));
  if (shape != "box") put(c, "shape", shape);
  if (trigger) put(c, "trigger", true);
  if (center != glm::vec3(0.0f)) put(c, "center", vec(center));
  return c;
}

Json renderer(const std::string& mesh, glm::vec3 size, const std::string& material) {
  Json r(Json::value_t::object);
  put(r, "type", "Renderer");
  put(r, "mesh", mesh);
  put(r, "size", vec(size));
  put(r, "material", material);
  return r;
}

}  // namespace levels
