#pragma once
// Hybrid A*: a search over short forward and reverse arcs of the bicycle model,
// binned by position and heading, guided by the distance to the target around
// the obstacles; it ends when the footprint reaches well into a target volume.
#include <vector>

#include "platform/autopilot/clearance.h"
#include "platform/autopilot/course.h"

namespace engine::autopilot {

struct PathPoint {
  Pose pose;
  float trailer = 0.0f;  // the trailer's heading, when there is one
  int dir = 1;           // +1 forward, -1 reverse
  float curvature = 0;   // 1/m, of the arc that leads here
  float room = 1e9f;     // m from the footprint (and trailer) to the nearest wall or hazard
};

struct Plan {
  bool found = false;
  std::vector<PathPoint> points;  // every ~0.25 m
  float length = 0.0f;
  int reversals = 0;
  float tightest = 0.0f;  // m from the footprint to the nearest wall or hazard
  int expanded = 0;
};

struct PlannerSettings {
  float steer_fraction = 0.9f;  // of full lock the plan may use
  int max_expansions = 100000;
  bool reverse = true;
  float reverse_cost = 1.5f;
  float switch_cost = 4.0f;  // m, per change of direction
  float depth = 0.25f;       // how far into the target the footprint must reach
};

// `trailer`, when the vehicle pulls one, checks the trailer's box along the way;
// `trailer_start` is its heading now.
Plan plan_path(const Clearance& clearance, const Clearance* trailer, const VehicleModel& model,
               const Pose& start, float trailer_start, const std::vector<Shape>& targets,
               const PlannerSettings& settings);

// Does the footprint at `p`, shrunk by `depth`, overlap any of the targets?
bool reaches(const Footprint& footprint, const Pose& p, const std::vector<Shape>& targets,
             float depth);

}  // namespace engine::autopilot
