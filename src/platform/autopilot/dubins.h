#pragma once
// The shortest forward path between two poses for a vehicle that turns no
// tighter than a radius (Dubins): two arcs and a line, or three arcs. The planner
// tries it near the target, where a search over short arcs seldom lines up with
// a bay exactly.
#include <vector>

#include "platform/autopilot/vehicle_model.h"

namespace engine::autopilot {

struct DubinsStep {
  Pose pose;
  float curvature;  // of the arc that leads here (1/m, + turns the heading up)
};

// Poses every `spacing` metres from `from` to `to`, or empty when the solution
// does not end where it should (it always exists in open ground).
std::vector<DubinsStep> dubins_path(const Pose& from, const Pose& to, float radius, float spacing);

}  // namespace engine::autopilot
