#pragma once
#include <string>

namespace kerbside {

// The operation a level button calls: Level01 … Level08, then Level9, Level10 … —
// the first eight carry a leading zero and level 9 does not, as the grids were bound.
inline std::string level_button_op(int n) {
  return (n <= 8 ? "Level0" : "Level") + std::to_string(n);
}

}  // namespace kerbside
