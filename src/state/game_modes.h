#pragma once
// The game's three modes in one table: which levels each has, the scene that
// plays them, the vehicle that drives them, the component that sets a level up
// and the class whose static LevelNo the level grids write. Everything that
// needs one of these facts reads it here: the level flow's rows, the menus, the
// command line (`--level`, `--list-levels`), the level tools (handed the rows
// at start-up), the level proofs (CMake reads this header's rows at configure
// time) and the tests.
//
// Plain constant data and nothing else, so a tool can include it on its own.
#include <string_view>

#include "state/scene_names.h"

namespace kerbside::modes {

struct Mode {
  const char* name;         // "parking": the folder under content/levels, --overview MODE
  const char* scene;        // its scene in the build list
  const char* controller;   // the component that sets a level up
  const char* level_owner;  // the type whose static LevelNo holds the chosen level
  const char* vehicle;      // the vehicle's object in the scene
  int first, last;          // its levels
  constexpr bool has(int level) const { return level >= first && level <= last; }
};

inline constexpr Mode kParking{
    "parking", scenes::GamePlayParking, "GamePlayParking", "MainMenu", "Player", 1, 40};
inline constexpr Mode kCargo{
    "cargo", scenes::CargoGamePlay, "CargoGamePlay", "MainMenu", "Truck", 41, 50};
inline constexpr Mode kDriving{
    "driving", scenes::GamePlay, "GamePlay1", "LevelSelection", "Player", 1, 50};
inline constexpr Mode kAll[] = {kParking, kCargo, kDriving};

// Every level number any mode has; the stored "level" + N and the stars run over it.
inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 50;

constexpr const Mode* named(std::string_view name) {
  for (const Mode& m : kAll)
    if (name == m.name) return &m;
  return nullptr;
}

constexpr const Mode* of_scene(std::string_view scene) {
  for (const Mode& m : kAll)
    if (scene == m.scene) return &m;
  return nullptr;
}

// The main menu's own numbering: its grids split 1-50 into parking and cargo.
constexpr const Mode* of_menu_level(int level) {
  if (kParking.has(level)) return &kParking;
  if (kCargo.has(level)) return &kCargo;
  return nullptr;
}

static_assert(kParking.last + 1 == kCargo.first, "the menu's grids meet");
static_assert(kParking.first == kFirstLevel && kCargo.last == kLastLevel &&
              kDriving.first == kFirstLevel && kDriving.last == kLastLevel);

}  // namespace kerbside::modes
