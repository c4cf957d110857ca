#pragma once
// Raycast vehicles: a rig of wheels on a body, built from the object's Vehicle
// tuning (or a default car when the Rigidbody only says `vehicle`), driven each
// step by the input it is given, and read back for drawing and for drivers.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>
#include <vector>

#include "platform/core/vehicle_input.h"
#include "platform/physics/bullet_common.h"

namespace engine::bullet {

// The tuning in the units the rig works in, resolved once when the rig is built.
struct Tuning {
  bool drive_front = false, drive_rear = true;
  float engine_force = 0.0f, top_speed = 0.0f, reverse_force = 0.0f, reverse_speed = 0.0f;
  float brake_force = 0.0f, rolling_resistance = 0.0f, brake_ramp = 0.0f;
  bool throttle_brakes = false;  // throttle against the motion brakes (else it pushes)
  float max_steer = 0.0f, steer_speed = 0.0f;  // radians, radians per second (0: at once)
  float radius = 0.35f, rest = 0.3f, stiffness = 30.0f, relaxation = 5.5f, compression = 3.3f;
  float travel = 0.25f, friction_slip = 1.5f, roll_influence = 0.1f;
  std::vector<glm::vec3> wheels;  // suspension mounts, object frame
};

// From the Vehicle component, or for a plain vehicle body the default car: its
// wheels at the corners of `chassis` (size and centre in the object's frame).
Tuning tuning_of(const Vehicle& v);
Tuning default_tuning(float mass, const glm::vec3& chassis_center, const glm::vec3& chassis_size);

class VehicleRig {
 public:
  VehicleRig(btDynamicsWorld& world, Entry& entry, Tuning tuning);
  ~VehicleRig();
  VehicleRig(const VehicleRig&) = delete;
  VehicleRig& operator=(const VehicleRig&) = delete;

  // A held body does not drive, and its wheels would push on a body of no mass.
  void set_live(bool live);
  void reset();  // teleported: wheels at rest length, steering straight, no brake held

  // Before a step: forces, brakes and steering for this input (on_grid()); an unpowered,
  // hitched trailer brakes with its tractor instead (`level` 0 … 1).
  void drive(const VehicleInput& in, float dt);
  void follow_brake(float level, bool tractor_held, float dt);
  bool held() const { return held_; }
  float brake_level() const { return brake_level_; }

  // Right after a step: a vehicle standing on its brakes stays where it stopped.
  void after_step();
  // After a step: speed, steering and each wheel's pose to the Vehicle.
  void publish(Vehicle* v);
  float speed() const;  // m/s, + forward
  int wheel_count() const { return static_cast<int>(tuning_.wheels.size()); }

 private:
  void apply(float force, float brake_impulse);
  void update_hold();

  btDynamicsWorld& world_;
  Entry& entry_;
  Tuning tuning_;
  std::unique_ptr<btVehicleRaycaster> raycaster_;
  std::unique_ptr<btRaycastVehicle> car_;
  std::vector<bool> steered_, front_;
  int driven_ = 0;
  bool live_ = false;
  float steer_ = 0.0f;        // radians now
  float brake_level_ = 0.0f;  // 0 … 1 of the brake force
  bool held_ = false;         // stopped on the brake
};

}  // namespace engine::bullet
