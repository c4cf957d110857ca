#pragma once
// A trailer's coupling: the physics world joins the trailer's body to its
// tractor's at `coupling` with a joint that swings within the limits, and keeps
// the two from colliding with each other.
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace engine {

class GameObject;

class Hitch : public Component {
 public:
  static void describe(TypeBuilder<Hitch>& t);
  bool shapes_physics() const override { return true; }
  GameObject* tractor = nullptr;         // carries the Rigidbody pulling this one
  glm::vec3 coupling{0.0f, 0.0f, 0.0f};  // the kingpin, in the trailer's frame
  float yaw_limit = 75.0f;               // degrees either way: a jackknife stops here
  float pitch_limit = 25.0f;             // over bumps and dips
  float roll_limit = 4.0f;

  // Read back after each step: the trailer's heading against the tractor's,
  // degrees, + when the trailer swings to the tractor's right.
  float angle = 0.0f;
};

}  // namespace engine
