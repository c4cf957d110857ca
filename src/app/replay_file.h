#pragma once
// Replay files: `kerbside --headless --replay FILE` and the scenario lines
//   replay save FILE                    the last won drive, to FILE
//   replay best NAME FILE               the level's best drive kept in the records
//                                       (replays/NAME: "parking-7"), to FILE
//   replay check FILE                   FILE drives its level again and finishes as recorded
//   replay refused FILE "TEXT"          FILE is refused, and the reason says TEXT
//   replay alter FILE OUT build TEXT | hash | cut BYTES
//   replay remember REF                 the Text on REF now…
//   replay same REF                     …is what it says now (a panel a watch went back to)
//                                       OUT: FILE from another build, of an edited level,
//                                       or cut short by BYTES (for testing refusals)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/replay.h"

namespace engine {
class Engine;
}

namespace kerbside {

// The replay in the file, or nothing and *why says what is wrong (a file that will
// not open or is too large is refused before it is read).
std::optional<engine::Replay> read_replay_file(const std::string& path, std::string* why);
bool write_replay_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       std::string* why);

// `--replay FILE` in the window: the replay to watch, or nothing and *why (it does
// not read, or is of another build or of a level changed since).
std::optional<engine::Replay> replay_to_watch(const std::string& path,
                                              const std::string& content_dir, std::string* why);
// The browser build's `#replay=TEXT` link (base64url of a replay's bytes), refused as
// a file is; text longer than the largest replay's is refused undecoded.
std::optional<engine::Replay> replay_link_to_watch(std::string_view text,
                                                   const std::string& content_dir,
                                                   std::string* why);
// Sets the replay's level and its inputs for the level's start, to be watched there
// with the watching controls (speed, camera, progress, a tap to leave).
void arm_replay(engine::Engine& engine, const engine::Replay& replay);

// `--headless --replay FILE`: 0 when the drive finished as recorded, 1 otherwise;
// prints the line either way.
int check_replay_file(engine::Engine& engine, const std::string& path);

}  // namespace kerbside
