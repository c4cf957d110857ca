#pragma once
// The stored settings the game reads and writes. These keys are the game's only
// settings keys; their spelling is part of every player's saved progress. What
// else the game keeps (a level's best stars, say) is in its records, apart from
// them (engine::Records).
#include <array>
#include <string>
#include <vector>

#include "platform/services/settings.h"
#include "state/game_modes.h"

namespace engine {
class GameObject;
}

namespace kerbside::keys {

inline constexpr const char* Music = "Music";      // 0 music on, 1 off
inline constexpr const char* Control = "Control";  // driving control choice, 0 or 1
inline constexpr const char* Number = "Number";    // level last chosen on a grid

inline constexpr int kFirstLevel = modes::kFirstLevel;
inline constexpr int kLastLevel = modes::kLastLevel;

// "level" + N in decimal, no leading zeros: level N was completed at least once.
// One family for all three modes.
std::string level(int n);
// "bike4" … "bike6": store entries that may be taken.
std::string bike(int n);

// "level1" … "level50" resolved once, for screens that read them every frame.
using LevelKeys = std::array<engine::Settings::Key, kLastLevel + 1>;  // [0] unused
LevelKeys resolve_level_keys(engine::Settings& settings);

// The level-completion rule: completing level N writes its own key as 1.
void mark_completed(engine::Settings& settings, int level_number);

// The grids' lock rule, for levels first … last: level N's lock (locks[N]) goes
// once level N-1 is stored as exactly 1. Locks are only ever hidden; a fresh
// load of the grid brings them all back.
void open_locks(const engine::Settings& settings, const LevelKeys& keys,
                const std::vector<engine::GameObject*>& locks, int first, int last);

}  // namespace kerbside::keys
