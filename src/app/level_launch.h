#pragma once
// `--level N` and `--scene` for the game's three modes: which scene opens and which
// level it sets itself up for, handed over through the same class-level field the
// menus write (`MainMenu.LevelNo` for parking and cargo, `LevelSelection.LevelNo`
// for driving). A mode scene opened without a level opens its first level, so
// `--scene GamePlayParking` is a playable lot, not an empty one. Scenarios never
// come through here: for them the fields keep their meaning (0 at start).
#include <string>

namespace engine {
class Engine;
}

namespace kerbside {

struct LevelLaunch {
  std::string scene;  // empty: the build list's first scene
  int level = 0;      // 0: not a mode scene, nothing to hand over
};

// `scene` and `level` (0 when not given) as the command line has them. False with
// *error when they do not go together.
bool plan_launch(const std::string& scene, int level, LevelLaunch* out, std::string* error);
// Writes the level into its field; call before the first scene loads.
void hand_over_level(const LevelLaunch& launch);
// "level 7: Lvl7 is active", from the mode controller's own level field, or "" when
// the launch named no level.
std::string describe_level(engine::Engine& engine, const LevelLaunch& launch);

}  // namespace kerbside
