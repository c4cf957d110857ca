#pragma once
// Where each mode's levels live: the scene that holds them, the class-level
// field that hands the level number over, and the numbers it takes. The game
// hands its modes over at static initialisation (its one table of modes); the
// level tools know none of them by name.
#include <string>
#include <utility>
#include <vector>

namespace levels {

struct LevelMode {
  std::string mode;          // folder under content/levels
  std::string scene;         // scene name of the build list
  std::string number_field;  // "Type.field" the level grids write
  int first, last;
};

inline std::vector<LevelMode>& handed_modes() {
  static std::vector<LevelMode> modes;
  return modes;
}

inline bool add_level_mode(LevelMode mode) {
  handed_modes().push_back(std::move(mode));
  return true;
}

inline const std::vector<LevelMode>& level_modes() {
  return handed_modes();
}

inline const LevelMode* find_mode(const std::string& mode) {
  for (auto& m : level_modes())
    if (m.mode == mode) return &m;
  return nullptr;
}

}  // namespace levels
