#pragma once
// The ghost: a see-through copy of the player's best drive of a level, driving
// beside the player from the level's start. A replay holds only inputs, so the
// best drive's poses are kept too, as a track beside it in the records ("ghosts",
// named as the replays are: "parking-7", "cargo-45", "driving-12"): the vehicle
// (and its trailer) ten times a second, by physics step since the level's start.
//
// The ghost is drawn and nothing else: no collider, no body, no tag, no sound, no
// part in any rule. The options panel switches it off ("options/ghost", 1 by
// default). A track of another build, or of a level whose file has changed since,
// is not shown.
//
// The track's bytes (little-endian), strict like a replay's:
//   "KGHO" | version u8 | build: u8 length, bytes | scene: u8 length, bytes |
//   level u16 | level hash u64 | seconds f32 | parts u8 (1 or 2) |
//   samples: varint count, then per sample a varint step (the first from 0, then
//   the steps since the one before, at least 1) and, per part, the position in
//   centimetres (3 zigzag varints) and the rotation's x, y, z, w in 1/32767 (4
//   zigzag varints), each after the first sample as the change from the one before.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"

namespace engine {
class Engine;
struct Material;
class GameObject;
class Records;
}  // namespace engine

namespace kerbside::ghosts {

inline constexpr const char* kRecords = "ghosts";
// The options panel's switch: options/ghost, 1 (on) unless set to 0.
inline constexpr const char* kOptionRecords = "options";
inline constexpr const char* kOption = "ghost";
bool enabled(const engine::Records& records);
void set_enabled(engine::Records& records, bool on);

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct Sample {
  std::uint32_t step = 0;  // physics steps since the level's start
  Pose part[2];            // the vehicle, and its trailer when the track has one
};

struct Track {
  static constexpr std::uint8_t kVersion = 1;
  static constexpr std::size_t kMaxBytes = 64 * 1024;  // the store's largest blob
  static constexpr std::uint32_t kEvery = 5;           // steps between samples: 10 a second

  std::string build;
  std::string scene;
  int level = 0;
  std::uint64_t level_hash = 0;
  float seconds = 0.0f;  // the drive's finish time, as the finish panel gave it
  int parts = 1;         // 1: the vehicle; 2: and its trailer
  std::vector<Sample> samples;

  // Where the parts were at `step` (fractions between samples), between the
  // samples around it; before the first, the first; after the last, the last.
  Sample at(double step) const;
};

// The bytes of `track`; a track too long for the store is thinned (every other
// sample dropped, the last kept) until it fits. Empty when it has no samples or
// a name is too long.
std::vector<std::uint8_t> encode(const Track& track);
// The track in `bytes`, or nothing and `*why` says what is wrong with them.
std::optional<Track> decode(std::span<const std::uint8_t> bytes, std::string* why);

// The records' track for this level, when it can be shown on this build and on
// the level's file as it is now; else nothing, and `*why` (when given) says why.
std::optional<Track> usable(engine::Engine& engine, const std::string& scene, int level,
                            std::string* why = nullptr);

// Takes down where the player's vehicle (and trailer) is, as a level goes on.
class Recorder {
 public:
  void start(int parts) {
    samples_.clear();
    parts_ = parts;
    next_ = 0;
  }
  // Called once a frame: a sample when the tape has passed the next one's step.
  // `last`: take one now whatever the step (the drive's finish).
  void sample(std::uint32_t step, const engine::GameObject* vehicle,
              const engine::GameObject* trailer, bool last = false);
  const std::vector<Sample>& samples() const { return samples_; }
  int parts() const { return parts_; }

 private:
  std::vector<Sample> samples_;
  int parts_ = 1;
  std::uint32_t next_ = 0;
};

// The drawn ghost: an object of renderers copied from the vehicle (and the
// trailer), each part posed from the track by the level's physics steps. At the
// end of its drive it fades away within a second, out of the player's way.
class Ghost : public engine::Component {
 public:
  void update(float dt) override;

  const Track& track() const { return track_; }
  // 1 while it drives, down to 0 within a second of its drive's end.
  float drawn() const { return drawn_; }
  // The drawn vehicle (0) and trailer (1), or null.
  engine::GameObject* part(int i) const { return i >= 0 && i < 2 ? parts_[i] : nullptr; }

  // Builds the ghost for `track` in the vehicle's scene, at the track's start.
  static Ghost& build(Track track, const engine::GameObject& vehicle,
                      const engine::GameObject* trailer);

 private:
  void pose_at(double step);
  Track track_;
  engine::GameObject* parts_[2] = {nullptr, nullptr};
  std::vector<std::pair<engine::Material*, float>> looks_;  // its own, and their alpha
  float drawn_ = 1.0f;
};

// The time the finish panel shows, as its star note does: "12.4 s".
std::string seconds_text(double seconds);

}  // namespace kerbside::ghosts
