#pragma once
// The menu's 50 levels as one table: each row names the level's button operation
// and says which grid it lies on (and so which routine and scene launch it) and
// whether it has a lock object. The operations, the lock display and the scene's
// grids all follow this table.
#include <array>

namespace kerbside::menu_levels {

enum class Mode { parking, cargo };  // parking: levels 1-40, cargo: levels 41-50

struct MenuLevel {
  int number;
  const char* op;  // the button's operation, spelled as the buttons are bound
  Mode mode;
  bool locked;     // has lock object l<number>, hidden once "level<number-1>" is 1
};

inline constexpr int kCount = 50;
inline constexpr int kLastParking = 40;

// Level 9's button was bound as Level9, without the zero the others below 10 carry.
inline constexpr std::array<const char*, kCount> kOps = {
    "Level01", "Level02", "Level03", "Level04", "Level05", "Level06", "Level07", "Level08",
    "Level9",  "Level10", "Level11", "Level12", "Level13", "Level14", "Level15", "Level16",
    "Level17", "Level18", "Level19", "Level20", "Level21", "Level22", "Level23", "Level24",
    "Level25", "Level26", "Level27", "Level28", "Level29", "Level30", "Level31", "Level32",
    "Level33", "Level34", "Level35", "Level36", "Level37", "Level38", "Level39", "Level40",
    "Level41", "Level42", "Level43", "Level44", "Level45", "Level46", "Level47", "Level48",
    "Level49", "Level50"};

// The first level of each mode is always open and has no lock.
inline constexpr std::array<MenuLevel, kCount> kLevels = [] {
  std::array<MenuLevel, kCount> t{};
  for (int n = 1; n <= kCount; ++n) {
    const Mode mode = n <= kLastParking ? Mode::parking : Mode::cargo;
    t[n - 1] = {n, kOps[n - 1], mode, n != 1 && n != kLastParking + 1};
  }
  return t;
}();

constexpr const MenuLevel& level(int n) { return kLevels[n - 1]; }

static_assert(level(9).op[6] == '\0' && level(10).locked && !level(41).locked);

}  // namespace kerbside::menu_levels
