#pragma once
// What a level file says about the level beyond its pieces: its number and the
// par time a good drive finishes within. Put on the level's object when the
// level file is included, so the game reads it from the scene it plays.
#include "platform/core/component.h"

namespace engine {

class LevelPar : public Component {
 public:
  static void describe(TypeBuilder<LevelPar>& t);
  int level = 0;         // the level's number (parking 1-40, cargo 41-50, driving 1-50)
  float seconds = 0.0f;  // par time in scaled seconds; 0: the level has none
};

// A start marker filled from a level file's `start` line (a scene entry with
// "start_of"): the level whose start it is.
class LevelStart : public Component {
 public:
  static void describe(TypeBuilder<LevelStart>& t);
  int level = 0;
};

// The LevelPar of level `level` in the scene, or null.
const LevelPar* find_level_par(Scene& scene, int level);

}  // namespace engine
