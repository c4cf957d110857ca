#pragma once
// A drive as a replay: what the vehicle received at every physics step (throttle,
// steer, brake), with what it was driven on (the build, the scene and level, a hash
// of the level's file) and how it ended (steps to the finish, stars, where the
// vehicle stood). The physics is deterministic, so the same steps on the same
// build and level drive the same drive again.
//
// The bytes are small and strict (little-endian):
//   "KRPL" | version u8 | build: u8 length, bytes | scene: u8 length, bytes |
//   level u16 | level hash u64 | stars u8 | end position 3 × f32 | steps u32 |
//   the inputs: an adaptive range coder's bytes (range_coder.h), to the end.
// Throttle and steer are coded as levels on the grid of hundredths (on_grid()), each
// by its change from the step before (replay.cpp says how): a held input costs next
// to nothing, a controller's small corrections a bit or two. A value off the grid
// is kept whole (its 32 bits), so what comes back is always what went in, bit for bit.
// decode() refuses anything else with a sentence a player can read: bad bytes
// never reach the game.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/vehicle_input.h"

namespace engine {

struct Replay {
  static constexpr std::uint8_t kVersion = 2;               // 1 held each run's floats
  static constexpr std::size_t kMaxBytes = 64 * 1024;       // also the store's largest blob
  static constexpr std::uint32_t kMaxSteps = 50 * 60 * 20;  // 20 minutes of 50 Hz steps
  static constexpr std::size_t kMaxName = 64;

  std::string build;  // build_id() of the build that drove it
  std::string scene;  // the level's scene, as the build list names it
  int level = 0;
  std::uint64_t level_hash = 0;
  int stars = 0;
  float end[3] = {0.0f, 0.0f, 0.0f};
  std::vector<VehicleInput> steps;  // one per physics step, from the level's start

  double seconds() const;  // of driving, at the fixed physics step
};

// The bytes of `replay` (an input beyond full, or not a number, is kept as what a
// vehicle makes of it); empty when it is too long to keep (over kMaxSteps steps or
// kMaxBytes bytes) or a name is too long.
std::vector<std::uint8_t> encode_replay(const Replay& replay);
// The replay in `bytes`, or nothing and `*why` says what is wrong with them.
std::optional<Replay> decode_replay(std::span<const std::uint8_t> bytes, std::string* why);

// Which build this is: replays from another build may drive differently.
const std::string& build_id();
// A stable 64-bit hash (FNV-1a) of a level file's bytes.
std::uint64_t content_hash(std::string_view bytes);

// base64url without padding, as a web address carries it; decode refuses any other
// character and says false.
std::string to_base64url(std::span<const std::uint8_t> bytes);
bool from_base64url(std::string_view text, std::vector<std::uint8_t>* out);

}  // namespace engine
