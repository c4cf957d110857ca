#pragma once
// Stars for a finished level: one for finishing, one for touching no hazard, one
// for finishing within the level's par time. Each level keeps its best under its
// own key, apart from the game's other keys.
#include <string>

#include "platform/services/settings.h"

namespace kerbside::stars {

inline constexpr int kMost = 3;

// "stars" + N in decimal, no leading zeros (one family for all modes, like "level" + N).
std::string key(int level);

struct Finish {
  int hazards_touched = 0;
  double seconds = 0.0;  // from the level's start to its completion, scaled time
  double par = 0.0;      // the level's par time; 0: none, so no par star
};
int earned(const Finish& f);

// Keeps the best: writes `stars` for `level` only when it beats what is stored.
// Returns the best after the write.
int record(engine::Settings& settings, int level, int stars);

// The sum of every level's best, for the menu.
int total(const engine::Settings& settings);

// What each star was given for, one line for the end panel.
std::string explain(const Finish& f);

}  // namespace kerbside::stars
