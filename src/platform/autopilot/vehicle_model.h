#pragma once
// The vehicle as the planner and the driver see it: a bicycle model about the
// rear axle, the rectangle it covers, what its engine gives, and a pose read
// from the scene.
#include <glm/glm.hpp>
#include <vector>

namespace engine {
class GameObject;
}

namespace engine::autopilot {

// Rear-axle centre on the ground plane (x, z) and heading about the up axis:
// 0 faces +z, positive turns towards +x (where a positive steer turns).
struct Pose {
  float x = 0.0f, z = 0.0f, heading = 0.0f;
  glm::vec2 pos() const { return {x, z}; }
  glm::vec2 forward() const { return {std::sin(heading), std::cos(heading)}; }
  glm::vec2 side() const { return {std::cos(heading), -std::sin(heading)}; }
};

// A trailer on the vehicle's coupling: where it pivots and the box it covers
// about its own axle, which follows the coupling (and cuts the corners).
struct TrailerModel {
  bool present = false;
  const GameObject* object = nullptr;
  float hitch = 0.0f;   // m behind the tractor's rear axle to the coupling (< 0: ahead)
  float length = 6.0f;  // m from the coupling back to the trailer's axle
  float ref_z = 0.0f;   // the axle in the trailer's frame (z)
  float half_width = 1.2f, front = 7.0f, rear = 1.5f;  // about its axle
  float max_angle = 1.0f;  // rad the hitch may swing before it jackknifes
};

struct VehicleModel {
  float wheelbase = 2.7f;     // m, rear axle to front axle
  float max_steer = 0.5f;     // rad at full lock
  float half_width = 0.9f;    // m
  float front = 3.0f;         // m from the rear axle to the nose
  float rear = 1.0f;          // m from the rear axle to the tail
  float ref_z = 0.0f;         // the rear axle in the object's frame (z)
  float engine_accel = 4.0f;  // m/s² at full throttle
  bool reverses = true;
  TrailerModel trailer;

  float min_radius() const { return wheelbase / std::tan(max_steer); }
};

// Reads the geometry of the vehicle object: its chassis, the wheels placed at
// the chassis corners and everything solid that belongs to its body.
VehicleModel read_vehicle(const GameObject& vehicle);

Pose pose_of(const GameObject& vehicle, const VehicleModel& model);
// The trailer's heading (rad), or the vehicle's when it has none.
float trailer_heading(const VehicleModel& model, const Pose& vehicle);
// The trailer's axle pose for a tractor pose and a trailer heading.
Pose trailer_pose(const VehicleModel& model, const Pose& tractor, float heading);
// How a trailer's heading changes per metre the tractor moves on curvature `k`.
float trailer_turn(const VehicleModel& model, const Pose& tractor, float heading, float k);

// The rectangle a vehicle at a pose covers, as circles along its axis (quick, a
// little generous) and as points around its edge (exact, slower).
class Footprint {
 public:
  Footprint(const VehicleModel& model, float grow = 0.0f);
  Footprint(const TrailerModel& trailer, float grow = 0.0f);

  struct Circle {
    float along;  // m ahead of the rear axle
    float radius;
  };
  const std::vector<Circle>& circles() const { return circles_; }
  const std::vector<glm::vec2>& edge() const { return edge_; }  // (side, along)
  glm::vec2 corner_extent() const { return {half_width_, 0.0f}; }

  glm::vec2 circle_centre(const Pose& p, const Circle& c) const {
    return p.pos() + p.forward() * c.along;
  }
  glm::vec2 edge_point(const Pose& p, glm::vec2 e) const {
    return p.pos() + p.side() * e.x + p.forward() * e.y;
  }
  // The four corners, for overlap tests.
  void corners(const Pose& p, glm::vec2 out[4]) const;
  float half_width() const { return half_width_; }
  float front() const { return front_; }
  float rear() const { return rear_; }

 private:
  void build();
  float half_width_, front_, rear_;
  std::vector<Circle> circles_;
  std::vector<glm::vec2> edge_;
};

}  // namespace engine::autopilot
