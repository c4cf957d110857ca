#pragma once
// Drives a planned path: pure pursuit for the steering, a speed profile that keeps
// within the load's limits and stops at each change of direction, and a speed
// controller that turns it into throttle and brake.
#include <vector>

#include "platform/autopilot/planner.h"
#include "platform/core/vehicle_input.h"

namespace engine::autopilot {

struct DriveLimits {
  float cruise = 3.0f;        // m/s
  float lateral = 1.5f;       // m/s², in turns
  float longitudinal = 1.2f;  // m/s², speeding up and slowing down
  float arrive = 0.8f;        // m/s at the end of the path (the goal stops the vehicle)
};

class PathFollower {
 public:
  PathFollower(const Plan& plan, const VehicleModel& model, DriveLimits limits);

  // `speed`: m/s along the vehicle's heading (negative backing up); `trailer`, the
  // heading of the trailer it pulls (rad), steers a backing rig by its trailer.
  VehicleInput step(const Pose& pose, float speed, float dt, const float* trailer = nullptr);

  bool finished() const { return finished_; }
  // Further from the path than the plan can recover from.
  bool lost() const { return lost_; }
  int direction_changes() const { return changes_; }
  float target_speed() const { return target_; }

 private:
  struct Segment {
    int begin, end;  // points [begin, end]
    int dir;
  };
  void build_profile();
  // Steering a rig backwards: the trailer's axle follows the path's, by the hitch.
  float back_trailer(const Pose& pose, float trailer);
  float remaining(int index) const;  // m to the end of the current segment

  std::vector<PathPoint> pts_;
  std::vector<float> s_;      // arc length at each point
  std::vector<float> limit_;  // speed limit at each point
  std::vector<Segment> segs_;
  VehicleModel model_;
  DriveLimits lim_;
  int seg_ = 0, idx_ = 0;
  int changes_ = 0;
  float integral_ = 0.0f;
  float target_ = 0.0f;
  float overrun_ = 0.0f;  // m driven past the end of the path
  bool finished_ = false, lost_ = false;
};

}  // namespace engine::autopilot
