#pragma once
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace kerbside {

class MainMenu : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<MainMenu>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static int LevelNo;   // chosen parking or cargo level, 1 to 50
  static int counter;   // menu left by Play, or a game left by Home, this run
  static bool forsound; // the player switched the music off this run
};

}  // namespace kerbside
