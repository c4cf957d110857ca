#pragma once
namespace engine {

// What the player asks of the vehicle this frame; the runtime fills it from the
// keyboard, a gamepad or the on-screen pads, the physics world drives with it.
struct VehicleInput {
  float throttle = 0.0f;  // -1 (reverse) … 1 (full)
  float steer = 0.0f;     // -1 (left) … 1 (right)
  bool brake = false;
};

}  // namespace engine
