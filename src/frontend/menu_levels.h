#pragma once
// The menu's 50 levels as one table: each row says which grid the level lies on (and so which
// routine and scene launch it) and whether it has a lock object. The operations, the lock display
// and the scene's grids all follow this table.
#include <array>

#include "state/game_modes.h"

namespace kerbside::menu_levels {

enum class Mode { parking, cargo };  // parking: levels 1-40, cargo: levels 41-50

struct MenuLevel {
  int number;
  Mode mode;
  bool locked;  // has lock object l<number>, hidden once "level<number-1>" is 1
};

inline constexpr int kCount = modes::kCargo.last;
inline constexpr int kLastParking = modes::kParking.last;

// The first level of each mode is always open and has no lock.
inline constexpr std::array<MenuLevel, kCount> kLevels = [] {
  std::array<MenuLevel, kCount> t{};
  for (int n = 1; n <= kCount; ++n) {
    const Mode mode = n <= kLastParking ? Mode::parking : Mode::cargo;
    t[n - 1] = {n, mode, n != 1 && n != kLastParking + 1};
  }
  return t;
}();

constexpr const MenuLevel& level(int n) {
  return kLevels[n - 1];
}

static_assert(level(10).locked && !level(41).locked && !level(1).locked);

}  // namespace kerbside::menu_levels
