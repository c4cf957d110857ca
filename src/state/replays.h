#pragma once
// The game's replays: every drive of a level is taped (Engine::start_tape at the
// level's start); a won drive becomes the last drive, and the level's best when it
// earned more stars, or as many sooner, than the one kept. The best are kept in
// the records ("replays", one per mode and level: "parking-7", "cargo-45",
// "driving-12"). A shown drive keeps nothing.
//
// check() drives a replay again through the player's controls and says whether it
// finished as recorded: a replay is a reproduction.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/core/replay.h"

namespace engine {
class Engine;
class Records;
}  // namespace engine

namespace kerbside::replays {

inline constexpr const char* kRecords = "replays";

// "parking-7" for the level's scene and number; empty for a scene that is no mode's.
std::string record_name(const std::string& scene, int level);
// The hash of the level's file as this content has it; 0 when it has none.
std::uint64_t level_hash(engine::Engine& engine, const std::string& scene, int level);
std::uint64_t level_hash(const std::string& content_dir, const std::string& scene, int level);

// The drive on the tape just won the level: keep it. True when it became the
// level's best in the records.
bool won(engine::Engine& engine, const std::string& scene, int level, int stars,
         const float end[3]);
// The last won drive since start-up (or since forget()), and a count of them.
const std::optional<engine::Replay>& last_drive();
std::uint64_t drives_won();
void forget();
// The level's best drive in the records, or nothing (also when it does not read).
std::optional<engine::Replay> best(const engine::Records& records, const std::string& scene,
                                   int level);

struct Check {
  bool ok = false;
  std::string line;  // what the player reads: the time and stars, or what went wrong
};
// Why the replay cannot be driven here (another build, a changed level, no level's
// scene), or empty.
std::string refusal(const std::string& content_dir, const engine::Replay& replay);
// Sets up the replay's level for the next load of its scene, and its inputs for
// that level's start (the window plays it so).
void arm(engine::Engine& engine, const engine::Replay& replay);
// A drive to watch (the finish panel's Watch, or a replay file or link opened):
// the next start of its level drives it through the player's controls with the
// watching controls up, and nothing of it is stored.
struct Watch {
  engine::Replay drive;
  bool from_file = false;  // not the drive just finished here
};
void watch(engine::Engine& engine, const engine::Replay& replay, bool from_file);
// The watch asked for, once: the level's start takes it.
std::optional<Watch> take_watch();

// The file a kept drive is saved as: "parking-7-20270105-044400.krp" (`when`, local
// time); the game makes it from the drive's own level, never from outside input.
std::string file_name(const engine::Replay& drive, std::time_t when);

// Loads the replay's level now and drives it; refuses a replay of another build or
// of a level whose file has changed without driving anything.
Check check(engine::Engine& engine, const engine::Replay& replay);

}  // namespace kerbside::replays
