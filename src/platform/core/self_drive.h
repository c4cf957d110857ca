#pragma once
// A drive the game shows the player: something that steers the loaded level's
// vehicle by itself, one frame at a time, towards the level's goal. The game asks
// for one through here and never sees how it plans; whatever can drive (the
// autopilot) offers itself at start-up.
#include <memory>

namespace engine {

class Engine;

class SelfDrive {
 public:
  virtual ~SelfDrive() = default;
  // Sets the vehicle's controls for the coming frame; `dt` is the frame's time.
  virtual void step(double dt) = 0;
  // Gives the vehicle back to the player's controls, at once.
  virtual void release() = 0;
};

using SelfDriveMaker = std::unique_ptr<SelfDrive> (*)(Engine&);

// Offered once by whatever drives; the last offer counts.
bool offer_self_drive(SelfDriveMaker maker);
// A drive of the loaded level, or null when nothing can drive (or no vehicle).
std::unique_ptr<SelfDrive> make_self_drive(Engine& engine);

}  // namespace engine
