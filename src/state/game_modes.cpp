#include "state/game_modes.h"

#include <string>

#include "platform/levels/level_modes.h"

namespace kerbside::modes {

namespace {

// The level tools (checks, overviews, the level reports) work on these rows.
[[maybe_unused]] const bool handed = [] {
  for (const Mode& m : kAll)
    levels::add_level_mode(
        {m.name, m.scene, std::string(m.level_owner) + ".LevelNo", m.first, m.last});
  return true;
}();

}  // namespace

}  // namespace kerbside::modes
