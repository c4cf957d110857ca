#pragma once
// What the game keeps for the run, across scene loads, in one place every mode
// reads: the chosen levels, how often a menu or game was left, the hazard chances
// and each mode's end flags. Registered as statics under the names the scenes and
// scenarios use (MainMenu.LevelNo, LevelSelection.LevelNo, MainMenu.counter,
// Player.count, Player.printChance, GamePlayParking.isFailed, …).
namespace kerbside::run {

inline int LevelNo = 0;         // chosen parking or cargo level, 1 to 50
inline int DrivingLevelNo = 0;  // chosen driving level, 1 to 50
inline int counter = 0;         // menu left by Play, or a game left by Home, this run
inline int hazard_count = 0;    // hazard contacts since the vehicle started
inline int chances_left = 0;    // remaining chances shown on screen
// The chances as the last parking level left them: what the cargo mode, which
// keeps no chances of its own, shows in its (hidden) chances label. The driving
// vehicle's rules count on chances_left too, so this is kept apart.
inline int parking_chances_left = 0;
inline int hazards_touched = 0;  // hazard contacts this visit of a level, for its stars

// "Show me" asked for the next start of the level: the autopilot drives it.
inline bool show_me_next = false;

// Raised by a mode's contact rules, cleared when its controller starts.
struct LevelFlags {
  bool completed = false;
  bool failed = false;
};
inline LevelFlags parking_flags;
inline LevelFlags cargo_flags;
inline LevelFlags driving_flags;

// Why the level failed, for its fail panel: the first cause raised since the level
// started (its controller clears it with its flags).
enum class FailReason { none, load_lost, no_chances, off_road };
inline FailReason fail_reason = FailReason::none;

// Raises a mode's failure flag and notes the cause, unless one came first.
inline void fail(LevelFlags& flags, FailReason why) {
  if (fail_reason == FailReason::none) fail_reason = why;
  flags.failed = true;
}

}  // namespace kerbside::run
