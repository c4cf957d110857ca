#pragma once
// A vehicle's tuning, set per vehicle in the scene file, and what a driver other
// than the player writes and reads. The physics world builds a raycast vehicle
// from it on the object's Rigidbody (whose mass is the vehicle's).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/vehicle_input.h"

namespace engine {

class GameObject;

class Vehicle : public Component {
 public:
  static void describe(TypeBuilder<Vehicle>& t);
  bool shapes_physics() const override { return true; }

  // ---- tuning (scene fields) ----
  std::string drive = "rear";     // driven wheels: "front", "rear", "all", or "none" (a trailer)
  float engine_force = 4800.0f;   // N at the driven wheels, full throttle
  float top_speed = 14.0f;        // m/s: the engine pulls no further
  float reverse_force = 3000.0f;  // N backwards, full reverse
  float reverse_speed = 4.0f;     // m/s
  float brake_force = 9600.0f;    // N over all wheels with the brake held
  float rolling_resistance = 900.0f;  // N off the throttle
  float brake_ramp = 0.0f;            // s the brake takes to build up (air brakes)
  float max_steer = 30.0f;            // degrees at full lock
  float steer_speed = 90.0f;          // degrees per second the wheels turn
  glm::vec3 center_of_mass{0.0f};     // offset in the object's frame
  float wheel_radius = 0.35f;
  float wheel_width = 0.25f;
  std::vector<glm::vec3> wheels;           // where each wheel's suspension hangs, object frame
  float suspension_rest = 0.3f;            // m of spring below the mount at rest length
  float suspension_stiffness = 30.0f;      // N/m per kg of vehicle (1/s²)
  float suspension_damping = 0.4f;         // fraction of critical damping
  float suspension_travel = 0.25f;         // m the wheel may rise from rest length
  float friction_slip = 1.5f;              // tyre grip, about a friction coefficient
  float roll_influence = 0.1f;             // < 1 keeps tight turns from rolling it over
  std::vector<GameObject*> wheel_objects;  // drawn wheels, one per entry of `wheels`

  // ---- a driver other than the player (an autopilot) ----
  // While set, the vehicle drives with `control` and ignores the player's input.
  bool self_driven = false;
  VehicleInput control;

  // ---- set while it drives through a speed limit (a SpeedLimit), 0 elsewhere ----
  float speed_limit = 0.0f;  // m/s the engine pulls no further, below top_speed

  // ---- read back after every physics step ----
  float speed = 0.0f;                 // m/s along the vehicle's forward, + forward
  float steer_angle = 0.0f;           // degrees the steered wheels point now, + right
  std::vector<float> wheel_spin;      // radians each wheel has turned
  std::vector<glm::vec3> wheel_hub;   // each wheel's hub, in the object's frame
  std::vector<glm::quat> wheel_turn;  // and its steer and spin, axle along x

  // Puts the drawn wheels where the last step left the wheels: once a frame.
  void update(float dt) override;

  bool steers() const { return max_steer > 0.0f; }
  bool powered() const { return drive != "none"; }
};

}  // namespace engine
