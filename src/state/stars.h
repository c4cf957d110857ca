#pragma once
// Stars for a finished level: one for finishing, one for touching no hazard, one
// for finishing within the level's par time. Each level keeps its best in the
// game's records ("stars"/N), apart from the listed settings keys; older games
// kept it as the settings key "stars" + N, which is read once into the records.
#include <string>

#include "platform/services/settings.h"

namespace kerbside::stars {

inline constexpr int kMost = 3;

// The records' namespace, and a level's name in it: N in decimal, no leading
// zeros (one family for all modes, like "level" + N).
inline constexpr const char* kRecords = "stars";
std::string name(int level);
// The settings key older games kept a level's best under: "stars" + N.
std::string old_key(int level);

struct Finish {
  int hazards_touched = 0;
  double seconds = 0.0;  // from the level's start to its completion, scaled time
  double par = 0.0;      // the level's par time; 0: none, so no par star
};
int earned(const Finish& f);

// Keeps the best: writes `stars` for `level` only when it beats what is stored.
// Returns the best after the write.
int record(engine::Records& records, int level, int stars);

// The sum of every level's best, for the menu.
int total(const engine::Records& records);

// What each star was given for, one line for the end panel.
std::string explain(const Finish& f);

}  // namespace kerbside::stars
