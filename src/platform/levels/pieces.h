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
//
// A parameter may declare the range a level can use after a colon ("length:1..2000",
// "w=3:0.5..30"); a value outside it is refused with the file and line. Without one,
// the usual names have theirs (w, l, h and gw 0 to 500 m, r to 2000 m, y -50 to
// 500 m, heading -720 to 720 degrees), and any other number must lie inside the
// world (kMaxReach), so no line can ask for more than a level holds.
#include <any>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <unordered_map>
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
  // How far from the world's centre any number on a line may reach, in metres.
  static constexpr float kMaxReach = 5000.0f;
  struct Param {
    std::string name, fallback;
    bool has_default = false;
    float lo = -kMaxReach, hi = kMaxReach;  // what a level may use
    bool ranged = false;                    // declared, not the world's
  };
  PieceArgs(const Piece& piece, const PieceLine& line, const std::string& file);
  float num(const std::string& name) const;  // a number, or the line fails
  int count(const std::string& name) const;  // a whole number ≥ 0 (at most 1000)
  std::string text(const std::string& name) const;
  bool given(const std::string& name) const;  // set on the line, not a default
  int line() const { return line_; }
  [[noreturn]] void fail(const std::string& what) const;

 private:
  struct Value {
    const Param* param;  // the piece's own
    std::string value;
    bool given = false;  // on the line
    bool set = false;    // given or defaulted
  };
  const std::string& raw(const std::string& name) const;
  double number(const std::string& name, const Param** param) const;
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
  // What a kind of piece keeps for the whole level (the road's pen, say): kept()
  // is nullptr until keep() stored one under that key.
  template <class T>
  T* kept(const std::string& key) {
    auto it = state_.find(key);
    return it == state_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <class T>
  T& keep(const std::string& key, T value) {
    std::any& slot = state_[key];
    slot = std::move(value);
    return *std::any_cast<T>(&slot);
  }
  // Runs after every line is placed: links between pieces (a bay and the next one).
  void later(std::function<void(LevelOut&)> step) { later_.push_back(std::move(step)); }

  // How many objects a level may place (a scene's repeats stop at 100,000 copies;
  // a level of 200,000 cones is still a level).
  static constexpr std::size_t kMaxObjects = 250000;
  static constexpr std::size_t kMaxPieces = 250000;  // lines of pieces
  std::size_t placed() const { return added_; }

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
  Json* child(Json& list, const std::string& path, const std::string& part);
  std::size_t added_ = 0;
  std::unordered_map<std::string, std::size_t> index_;  // path in the level → place in its list
  std::map<std::string, std::any> state_;
};

struct Piece {
  std::string name;
  std::vector<std::string> params;   // positional, in order: "x", "heading=0:-360..360"
  std::vector<std::string> options;  // by key only: "w=3:0.5..30", "name="
  std::string help;                  // one line: what it places
  std::function<void(const PieceArgs&, LevelOut&)> build;
};

// A name already taken, or a malformed range in a declaration, is the piece's own
// fault: it throws std::logic_error. True once registered.
bool register_piece(Piece piece);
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
