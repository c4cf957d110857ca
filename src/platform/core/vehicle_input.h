#pragma once
#include <algorithm>
#include <cmath>

namespace engine {

// What the player asks of the vehicle this frame; the runtime fills it from the
// keyboard, a gamepad or the on-screen pads, the physics world drives with it.
struct VehicleInput {
  float throttle = 0.0f;  // -1 (reverse) … 1 (full)
  float steer = 0.0f;     // -1 (left) … 1 (right)
  bool brake = false;
};

// What reaches a vehicle is on a grid: throttle and steer in whole hundredths (a
// signed byte each; a scripted 0.35 stays 0.35f). Every input, a key's ramp, a pad,
// a gamepad's stick or the autopilot's controller, passes through on_grid() on its
// way to the wheels (VehicleRig::drive), and the drive's tape holds it so: a replay
// codes a value on the grid in a few bits at most, one off it in its whole 32.
inline constexpr int kInputGrid = 100;

// The grid step nearest `v` (-kInputGrid … kInputGrid); nothing for what is not a number.
inline int grid_level(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * kInputGrid));
}
inline float grid_value(int level) {
  return static_cast<float>(level) / static_cast<float>(kInputGrid);
}
// `in` on the grid; on_grid(on_grid(x)) is on_grid(x), bit for bit.
inline VehicleInput on_grid(const VehicleInput& in) {
  return {grid_value(grid_level(in.throttle)), grid_value(grid_level(in.steer)), in.brake};
}

// A pedal that is either pressed or not (a key, an on-screen pad) pressed the way a
// gamepad's trigger is held gently: the throttle builds up over about a second
// while it is held and falls back quickly once it is let go. Pressed the other
// way, it first falls back to nothing, then builds up that way.
class PedalRamp {
 public:
  static constexpr float kRampIn = 1.0f;    // s from nothing to full
  static constexpr float kFallBack = 0.2f;  // s from full to nothing

  // `pressed`: -1, 0 or 1 this frame; `dt`: real seconds since the last frame.
  float step(float pressed, float dt) {
    const bool same_way = pressed * value_ > 0.0f || value_ == 0.0f;
    if (pressed != 0.0f && same_way) {
      const float rise = dt / kRampIn;
      value_ = pressed > 0.0f ? std::min(pressed, value_ + rise) : std::max(pressed, value_ - rise);
    } else {
      const float fall = dt / kFallBack;
      value_ = value_ > 0.0f ? std::max(0.0f, value_ - fall) : std::min(0.0f, value_ + fall);
      // What rounding leaves of a let-go pedal is nothing: off the throttle the
      // vehicle rolls out on its own resistance, which a crumb of throttle would not.
      if (std::abs(value_) < 1e-4f) value_ = 0.0f;
    }
    return value_;
  }
  float value() const { return value_; }
  void reset() { value_ = 0.0f; }

 private:
  float value_ = 0.0f;
};

}  // namespace engine
