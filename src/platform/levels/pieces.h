#pragma once
// The library of level pieces. A piece turns one line of a level file into scene
// objects (the JSON object form the scene loader reads), so a level composes bays,
// cones and kerbs instead of raw boxes. Each mode adds its own pieces from its own
// file with a registration at namespace scope:
//
//   static const bool registered = levels::register_piece({
//       "cone", {"x", "z"}, {"name="}, "a traffic cone (Enemy)",
//       [](const levels::PieceArgs& a, levels::LevelOut& out) { … }});
//
// Coordinates are metres in the scene's world; headings are degrees about the up
// axis, 0 facing +z, 90 facing +x.
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/levels/level_text.h"

namespace levels {

using engine::Json;

struct Piece;

// The words of one piece line, read by parameter name. Positional words fill the
// piece's parameters in order; key=value words fill any parameter by its name.
class PieceArgs {
 public:
  // One parameter of a piece as declared ("w=3": w, default 3).
  struct Param {
    std::string name, fallback;
    bool has_default = false;
  };
  PieceArgs(const Piece& piece, const PieceLine& line, const std::string& file);
  float num(const std::string& name) const;  // a number, or the line fails
  int count(const std::string& name) const;  // a whole number ≥ 0
  std::string text(const std::string& name) const;
  bool given(const std::string& name) const;  // set on the line, not a default
  int line() const { return line_; }
  [[noreturn]] void fail(const std::string& what) const;

 private:
  struct Value {
    const std::string* name;  // the piece's own parameter
    std::string value;
    bool given = false;  // on the line
    bool set = false;    // given or defaulted
  };
  const std::string& raw(const std::string& name) const;
  const Value* find(const std::string& name) const;
  Value* find(const std::string& name);
  std::vector<Value> values_;  // a handful: a list beats a map
  std::string file_, piece_;
  int line_;
};

// What the pieces of one level write. Objects are named uniquely within the level;
// a name with '/' puts the object in a group object of that name (made on demand).
class LevelOut {
 public:
  LevelOut(std::string base_path, std::string file) : base_(std::move(base_path)), file_(file) {}

  // The piece's `name=` if given (fails if taken), else `prefix` plus the next free number.
  std::string name(const PieceArgs& a, const std::string& prefix);
  Json& add(const std::string& name, Json object);  // returns the stored object
  Json* find(const std::string& name);
  std::string path_of(const std::string& name) const { return base_ + "/" + name; }
  // Scene materials the pieces draw with; the scene's own definition wins.
  void use_material(const std::string& name, const std::string& colour);
  // Runs after every line is placed: links between pieces (a bay and the next one).
  void later(std::function<void(LevelOut&)> step) { later_.push_back(std::move(step)); }

  void finish();
  const Json& objects() const { return objects_; }
  Json take_objects() { return std::move(objects_); }  // once finished
  const std::map<std::string, std::string>& materials() const { return materials_; }

 private:
  std::string base_, file_;
  Json objects_ = Json::array();
  std::set<std::string> names_;
  std::map<std::string, int> next_number_;
  std::map<std::string, std::string> materials_;
  std::vector<std::function<void(LevelOut&)>> later_;
};

struct Piece {
  std::string name;
  std::vector<std::string> params;   // positional, in order: "x", "heading=0"
  std::vector<std::string> options;  // by key only: "w=3", "name="
  std::string help;                  // one line: what it places
  std::function<void(const PieceArgs&, LevelOut&)> build;
};

bool register_piece(Piece piece);  // false (and no change) when the name is taken
const Piece* find_piece(const std::string& name);
std::vector<const Piece*> all_pieces();  // by name

// ---- geometry helpers for pieces ----------------------------------------------

// A point `local` (x across, y up, z forward) of a frame at `origin` turned by `heading`.
glm::vec3 place(glm::vec3 origin, float heading_deg, glm::vec3 local);
// Heading from a to b (x, z), and their distance.
float heading_of(glm::vec2 a, glm::vec2 b);

// An object at `pos` turned by `heading` (and `pitch` about its own x axis).
Json object_at(glm::vec3 pos, float heading_deg, float pitch_deg = 0.0f);
// Components: a box or cylinder collider, and a renderer of the same size.
Json collider(const std::string& shape, glm::vec3 size, bool trigger = false,
              glm::vec3 center = glm::vec3(0.0f));
Json renderer(const std::string& mesh, glm::vec3 size, const std::string& material);

}  // namespace levels
