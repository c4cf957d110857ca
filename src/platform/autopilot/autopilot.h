#pragma once
// Drives the loaded level by itself: reads the level's live colliders, plans a
// path into each parking bay in turn and then the goal, and drives it on the
// physics until the level's controller records a win or a loss, or time is up.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/vehicle_input.h"

namespace engine::autopilot {

struct Report {
  bool completed = false;  // the level's controller saw its completion flag first
  bool failed = false;
  bool loads_kept = true;     // every load that started aboard is still aboard
  int loads = 0;              // how many started aboard
  bool planned = false;       // a path was found at least once
  double seconds = 0.0;       // scaled time driven
  float distance = 0.0f;      // m the vehicle moved
  int direction_changes = 0;  // as driven, over the whole drive
  float tightest = 0.0f;      // m, nearest approach of a planned path to a wall or hazard
  float spare = 0.0f;         // m, the middle (median) room to the nearest wall or hazard
                              // along the plans driven (open ground counts as 5 m)
  double planning_ms = 0.0;
  double worst_frame_ms = 0.0;  // processor time of the drive's longest frame (no drawing)
  int plans = 0;
  std::vector<std::string> trace;  // one line per search: where from, margins, result
  std::vector<glm::vec3> route;    // where the vehicle went, a point every 0.25 m or so

  std::string summary() const;
};

// Runs frames of `frame_seconds` until the level ends or `seconds` of scaled time
// have passed; the controls are left released. With `keyboard`, the drive's
// commands go through a player's hands on the keys (see KeyHands) on their way.
// With `shown` it drives as the game's "Show me" does: what it reads of the level is
// worked out over its first frames (the vehicle braked meanwhile), and the frame it
// starts in counts towards the longest; otherwise that is made before the first frame.
Report drive(Engine& engine, double seconds, double frame_seconds, bool keyboard = false,
             bool shown = false);

// A practised player on the keyboard: the wanted steer and pedals become keys
// (steer left, none or right; up, none or down; brake or not), a key is pressed at
// most 8 times a second and held at least 50 ms, what is decided reaches the keys
// 200 ms later, and the player decides for where the vehicle will be by then. The
// pedal keys build up as they do under a player's finger (PedalRamp); the steer
// keys are tapped to hold the wanted wheel angle.
class KeyHands {
 public:
  static constexpr double kLate = 0.2;          // s from deciding to the key moving
  static constexpr double kMinHold = 0.05;      // s a press lasts at least
  static constexpr double kMinBetween = 0.125;  // s from one press to the next: 8 a second
  // `wheel_rate`: full lock per second the wheels turn (the vehicle's steer speed).
  explicit KeyHands(float wheel_rate) : wheel_rate_(wheel_rate) {}
  // What the keys give this frame for what the driver wants now (decided for the
  // pose kLate ahead); `now` in scaled seconds, `dt` the frame.
  VehicleInput step(const VehicleInput& wanted, double now, float dt);
  int presses() const { return presses_; }
  // How much further ahead a practised player looks: the wheels take time to get
  // where they are sent (half a lock's travel).
  float lead() const { return 0.5f / wheel_rate_; }

 private:
  struct Key {
    int down = 0;  // -1, 0, 1 (for the two-way keys)
    double since = -1e9, last_press = -1e9;
  };
  struct Change {
    double at;
    int steer, pedal;
    bool brake;
  };
  void press(Key& k, int want, double now);
  float wheel_rate_;
  float wheel_ = 0.0f;  // where the player reckons the wheels are (-1…1)
  Key steer_, pedal_, brake_;
  std::vector<Change> queue_;  // decided, not yet on the keys
  int on_steer_ = 0, on_pedal_ = 0;
  bool on_brake_ = false;
  PedalRamp ramp_;
  int presses_ = 0;
};

// One constant input held on the loaded level, as a player's hands would hold it.
struct Held {
  bool completed = false, failed = false;
  bool rested = false;           // stopped early: the vehicle stood still under the input
  double seconds = 0.0;          // scaled time held
  std::vector<glm::vec3> route;  // where the vehicle was, each second
};
// Holds `input` until the level is won or lost, `seconds` have passed, or the
// vehicle (not held by the level) has stood still for a second: with the input
// unchanging and nothing in the level moving it, it would stand there for good.
Held hold(Engine& engine, const VehicleInput& input, double seconds, double frame_seconds);

}  // namespace engine::autopilot
