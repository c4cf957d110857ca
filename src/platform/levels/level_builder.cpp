/*
 * Turns level text into scene objects and splices them into a scene document while it is still
 * JSON. include_levels, registered as a scene file hook, makes two passes with one Includer: the
 * first expands "level" entries into child objects and notes each start, the second resolves
 * "start_of" entries, which may refer to levels further down the scene. Each level's text goes
 * through build_level, where the pieces add their objects to a shared LevelOut. Level materials
 * are collected aside and merged last. Faults in levels are thrown as engine::SceneError with the
 * place in front.
 */
#include "platform/levels/level_builder.h"

#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/scene_catalog.h"
#include "platform/core/scene_text.h"
#include "platform/levels/pieces.h"

namespace levels {

namespace {

// The header keys a level may use. The error text in build_level spells them out by hand, so a new
// key has to be added there too.
const std::set<std::string> kHeaders = {"theme", "par"};
// A par time a level can ask: at least a second, at most an hour.
constexpr double kMinPar = 1.0, kMaxPar = 3600.0;

std::string piece_list() {
  std::string s;
  for (const Piece* p : all_pieces()) s += (s.empty() ? "" : ", ") + p->name;
  return s;
}

}  // namespace

// Throws at the first fault, so a caller gets either a whole level or none. Headers are checked
// before any piece is built.
BuiltLevel build_level(const std::string& text, const std::string& file,
                       const std::string& base_path) {
  BuiltLevel out;
  out.text = parse_level_text(text, file);
  for (auto& [key, line] : out.text.header_lines)
    if (!kHeaders.count(key))
      throw engine::SceneError(file + ":" + std::to_string(line) + ": unknown header \"" + key +
                               "\" (theme, par)");
  if (!out.text.headers.count("theme"))
    throw engine::SceneError(file + ":1: a level needs a \"theme:\" line saying what it asks");
  if (auto par = out.text.headers.find("par"); par != out.text.headers.end()) {
    char* end = nullptr;
    const double v = std::strtod(par->second.c_str(), &end);
    const std::string where = file + ":" + std::to_string(out.text.header_lines["par"]);
    // strtod leaves end at the start when it finds no number and before the first character it
    // cannot use, so "fast" and "30s" are both refused. The negated comparison also catches "nan";
    // "inf" gets past here and fails the range check below.
    if (end == par->second.c_str() || *end != '\0' || !(v > 0))
      throw engine::SceneError(where + ": par must be a number of seconds greater than 0");
    if (!(v >= kMinPar && v <= kMaxPar))
      throw engine::SceneError(where + ": par must be a number of seconds from " +
                               std::to_string(int(kMinPar)) + " to " +
                               std::to_string(int(kMaxPar)) + ", found \"" + par->second + "\"");
  }
  LevelOut level(base_path, file);
  // With more than kMaxPieces entries, index kMaxPieces exists and is the first piece too many, so
  // the error points at its line.
  if (out.text.pieces.size() > LevelOut::kMaxPieces)
    throw engine::SceneError(
        file + ":" + std::to_string(out.text.pieces[LevelOut::kMaxPieces].line) + ": more than " +
        std::to_string(LevelOut::kMaxPieces) + " pieces; a level holds at most that many");
  for (const PieceLine& line : out.text.pieces) {
    const Piece* piece = find_piece(line.piece);
    if (!piece)
      throw engine::SceneError(file + ":" + std::to_string(line.line) + ": unknown piece \"" +
                               line.piece + "\" (" + piece_list() + ")");
    const PieceArgs args(*piece, line, file);
    piece->build(args, level);
    // Checked after every piece, so building stops at the piece that crossed the limit and the
    // error names its line.
    if (level.placed() > LevelOut::kMaxObjects)
      args.fail("the level now places more than " + std::to_string(LevelOut::kMaxObjects) +
                " objects; a level holds at most that many");
  }
  level.finish();
  out.objects = level.take_objects();
  // The start is found by object name. Should several objects be called "Start", the last one
  // counts.
  for (const auto& o : out.objects)
    if (o.value("name", "") == "Start") {
      out.has_start = true;
      out.start = {o["position"][0].get<float>(), o["position"][1].get<float>(),
                   o["position"][2].get<float>()};
      // The heading is the middle rotation value, the turn about the up axis; an object without a
      // rotation faces 0.
      out.start_heading = o.contains("rotation") ? o["rotation"][1].get<float>() : 0.0f;
    }
  for (auto& [name, colour] : level.materials()) out.materials[name] = {{"color", colour}};
  return out;
}

// Maps a level ref to its file below the content directory, padding a one-digit name: "parking/7"
// gives "levels/parking/07.level", "12" gives "levels/12.level" and "parking/yard" gives
// "levels/parking/yard.level". So "7" and "07" name the same file.
std::string level_file(const std::string& ref) {
  const auto slash = ref.rfind('/');
  std::string dir = slash == std::string::npos ? "" : ref.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? ref : ref.substr(slash + 1);
  bool digits = !name.empty();
  for (char c : name) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits && name.size() < 2) name = "0" + name;
  return "levels/" + dir + name + ".level";
}

namespace {

// Accepts letters, digits, '/', '_' and '-', with no slash at either end. A dot is never accepted,
// so a ref can neither climb out of the levels directory nor carry an extension.
bool safe_ref(const std::string& ref) {
  if (ref.empty() || ref.front() == '/' || ref.back() == '/') return false;
  if (ref.find("..") != std::string::npos) return false;
  for (char c : ref)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-')
      return false;
  return true;
}

// Only a regular file, read without blocking: a FIFO or a directory in a level's
// place is refused at once, with its name.
std::string read_text(const std::string& path, const std::string& where) {
  try {
    return engine::read_scene_file(path);
  } catch (const engine::SceneError& e) {
    // The reader's error is thrown again with the scene entry in front, so the designer sees which
    // entry asked for the file.
    throw engine::SceneError(where + ": " + e.what());
  }
}

// The level's number (the digits ending its name) and par time, for the game to
// read from the scene; a level with neither gets nothing.
void add_level_par(Json& o, const std::string& ref, const LevelText& text) {
  std::size_t digits = ref.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(ref[digits - 1]))) --digits;
  // Six digits at most always fit an int, so stoi below cannot overflow. A name without such a
  // number gets no component, even when the level has a par.
  if (digits == ref.size() || ref.size() - digits > 6) return;
  const auto par = text.headers.find("par");
  // build_level has already checked the par text, so it is converted here without another test; 0
  // stands for no par line.
  const double seconds =
      par == text.headers.end() ? 0.0 : std::strtod(par->second.c_str(), nullptr);
  if (!o.contains("components")) o["components"] = Json::array();
  if (!o["components"].is_array()) return;  // the loader reports it
  o["components"].push_back(
      {{"type", "LevelPar"}, {"level", std::stoi(ref.substr(digits))}, {"seconds", seconds}});
}

// Lives as long as the program, so `one` can bind a reference to either the entry's name or this
// without copying.
const std::string kNoName;

struct Start {
  glm::vec3 at;
  float heading;
};

// Follows the same digit rule as add_level_par: "parking/12" gives 12, and a name without a usable
// number gives 0.
int number_of(const std::string& ref) {
  std::size_t digits = ref.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(ref[digits - 1]))) --digits;
  if (digits == ref.size() || ref.size() - digits > 6) return 0;
  return std::stoi(ref.substr(digits));
}

// Holds references to include_levels' arguments and locals, so it must not outlive that call.
// `list` has to finish before place_starts begins, because it fills `starts`.
struct Includer {
  const std::string& content_dir;
  const std::string& scene_file;
  Json& materials;
  // Keyed by the ref as written: "parking/7" and "parking/07" are separate entries for one file. A
  // miss only costs reading the level again.
  std::map<std::string, Start> starts = {};  // by level ref, of the levels included

  // Second pass: start markers, filled from the levels' `start` lines.
  void place_starts(Json& objects, const std::string& parent) {
    if (!objects.is_array()) return;
    for (auto& o : objects) {
      if (!o.is_object()) continue;
      const std::string name =
          o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "";
      const std::string path = parent.empty() ? name : parent + "/" + name;
      if (auto ref = o.find("start_of"); ref != o.end()) {
        const std::string where = scene_file + ": " + path + ": start_of";
        if (!ref->is_string())
          throw engine::SceneError(where + ": expected a level such as \"parking/7\"");
        // Copied out, because the keys added below may move the value that `ref` points to.
        const std::string level_ref = ref->get<std::string>();
        auto it = starts.find(level_ref);
        if (it == starts.end()) {
          // A level the scene does not include is read for its start alone.
          if (!safe_ref(level_ref))
            throw engine::SceneError(where +
                                     ": expected a name like \"parking/7\" (letters, digits, '/')");
          const BuiltLevel level = load_level(level_ref, path, where);
          if (!level.has_start)
            throw engine::SceneError(where + ": " + level_file(level_ref) + " has no start line");
          // Kept for later entries, so several markers for the same level read its file once.
          it = starts.emplace(level_ref, Start{level.start, level.start_heading}).first;
        }
        // The entry's own position is an offset from the start, added along the scene's axes and
        // not turned by the heading. A start at (10, 0, 4) with position [0, 1, -2] gives (10, 1,
        // 2). A missing or malformed position, or a part that is no number, counts as 0.
        glm::vec3 offset(0.0f);
        if (auto pos = o.find("position"); pos != o.end() && pos->is_array() && pos->size() == 3)
          for (int i = 0; i < 3; ++i)
            if ((*pos)[i].is_number()) offset[i] = (*pos)[i].get<float>();
        const glm::vec3 at = it->second.at + offset;
        o["position"] = Json::array({at.x, at.y, at.z});
        // Replaces any rotation the entry had; unlike the position, it is not combined.
        o["rotation"] = Json::array({0.0, it->second.heading, 0.0});
        if (!o.contains("components")) o["components"] = Json::array();
        if (o["components"].is_array())
          o["components"].push_back({{"type", "LevelStart"}, {"level", number_of(level_ref)}});
        o.erase("start_of");
      }
      // Looked up only now, after the keys above were added or erased. Every object is visited,
      // those that came from levels included.
      if (auto children = o.find("children"); children != o.end()) place_starts(*children, path);
    }
  }

  // Reads and builds the level `level_ref` names for the entry at `path`; a fault in
  // the level's text is told with the scene file and the entry in front.
  BuiltLevel load_level(const std::string& level_ref, const std::string& path,
                        const std::string& where) const {
    const std::string file = level_file(level_ref);
    const std::string text = read_text(content_dir + "/" + file, where);
    try {
      // Only build faults are wrapped here; a read fault already carries the scene file and path
      // in `where`.
      return build_level(text, file, path);
    } catch (const engine::SceneError& e) {
      throw engine::SceneError(scene_file + ": " + path + ": " + e.what());
    }
  }

  void list(Json& objects, const std::string& parent) {
    if (!objects.is_array()) return;  // the loader reports a malformed list
    for (auto& o : objects) one(o, parent);
  }

  // Expands one entry, or walks its children when it names no level. The path built from the names
  // on the way down serves the error messages and is the base path of the level's objects.
  void one(Json& o, const std::string& parent) {
    if (!o.is_object()) return;
    const auto name_it = o.find("name");
    const std::string& name = name_it != o.end() && name_it->is_string()
                                  ? name_it->get_ref<const std::string&>()
                                  : kNoName;
    const std::string path = parent.empty() ? name : parent + "/" + name;
    if (auto ref = o.find("level"); ref != o.end()) {
      const std::string where = scene_file + ": " + path + ": level";
      if (!ref->is_string() || !safe_ref(ref->get_ref<const std::string&>()))
        throw engine::SceneError(where +
                                 ": expected a name like \"parking/7\" (letters, digits, '/')");
      const std::string level_ref = ref->get<std::string>();
      BuiltLevel level = load_level(level_ref, path, where);
      // When a ref is included more than once, the latest build decides whether it has a start.
      if (level.has_start)
        starts[level_ref] = Start{level.start, level.start_heading};
      else
        starts.erase(level_ref);
      // Keys are added before `children` is looked up: adding a key may move the others.
      if (!o.contains("children")) o["children"] = Json::array();
      if (!o["children"].is_array())
        throw engine::SceneError(where + ": \"children\" must be a list");
      // build_level refuses a level without a theme, so the header exists. A comment the scene's
      // author wrote is kept.
      if (!o.contains("comment")) o["comment"] = level.text.headers["theme"];
      add_level_par(o, level_ref, level.text);
      // The first level to define a material name keeps it; later levels with the same name do not
      // change it.
      for (auto& [m, style] : level.materials.items())
        if (!materials.contains(m)) materials[m] = std::move(style);
      // Erased before the pointer to `children` is taken, since removing a key may move the ones
      // after it.
      o.erase("level");
      Json* children = &o["children"];
      // The entry's own children may include levels; the level's objects never do.
      list(*children, path);
      // They are moved, not copied: they are most of the scene.
      children->get_ref<Json::array_t&>().reserve(children->size() + level.objects.size());
      for (auto& child : level.objects) children->push_back(std::move(child));
      return;
    }
    if (auto children = o.find("children"); children != o.end()) list(*children, path);
  }
};

}  // namespace

// Changes the document in place. Objects are expanded even when no level brings a material; the
// early return then only spares the scene an empty "materials" list.
void include_levels(Json& doc, const std::string& content_dir, const std::string& scene_file) {
  if (!doc.is_object() || !doc.contains("objects")) return;  // the loader reports it
  Json added = Json::object();
  Includer inc{content_dir, scene_file, added};
  inc.list(doc["objects"], "");
  inc.place_starts(doc["objects"], "");
  if (added.empty()) return;
  if (!doc.contains("materials")) doc["materials"] = Json::object();
  if (!doc["materials"].is_object()) return;
  // The scene's own materials win over those of the same name from levels, so a scene can restyle
  // a level without editing it.
  for (auto& [m, style] : added.items())
    if (!doc["materials"].contains(m)) doc["materials"][m] = style;
}

namespace {
// Runs during static initialization; the variable exists so that the registration has somewhere to
// happen.
const bool hooked = engine::add_scene_file_hook(include_levels);
}  // namespace

}  // namespace levels
