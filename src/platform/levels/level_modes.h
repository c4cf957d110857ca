#pragma once
// Where each mode's levels live: the scene that holds them, the class-level
// field that hands the level number over, and the numbers it takes.
#include <string>
#include <vector>

namespace levels {

struct LevelMode {
  std::string mode;          // folder under content/levels
  std::string scene;         // scene name of the build list
  std::string number_field;  // "Type.field" the level grids write
  int first, last;
};

inline const std::vector<LevelMode>& level_modes() {
  static const std::vector<LevelMode> modes = {
      {"parking", "GamePlayParking", "MainMenu.LevelNo", 1, 40},
      {"cargo", "CargoGamePlay", "MainMenu.LevelNo", 41, 50},
      {"driving", "GamePlay", "LevelSelection.LevelNo", 1, 50},
  };
  return modes;
}

inline const LevelMode* find_mode(const std::string& mode) {
  for (auto& m : level_modes())
    if (m.mode == mode) return &m;
  return nullptr;
}

}  // namespace levels
