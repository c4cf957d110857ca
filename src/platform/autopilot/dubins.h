#pragma once
// The shortest forward path between two poses for a vehicle that turns no
// tighter than a radius (Dubins): two arcs and a line, or three arcs. The planner
// tries it near the target, where a search over short arcs seldom lines up with
// a bay exactly.
#include <cstddef>
#include <functional>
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

// The same steps handed one at a time to `take`, which may stop the walk by
// returning false; a path of more than `max_steps` is not walked at all. True when
// every step was taken and the path ends where it should.
bool dubins_walk(const Pose& from, const Pose& to, float radius, float spacing,
                 std::size_t max_steps, const std::function<bool(const DubinsStep&)>& take);

}  // namespace engine::autopilot
