/*
 * Judges a pose in two passes: distances at the circle centres, less the radii, accept the roomy
 * poses cheaply, and points along the edge decide the tight ones. The nearest functions measure
 * from those same edge points but leave the margins out.
 */
#include "platform/autopilot/clearance.h"

#include <algorithm>

namespace engine::autopilot {

bool Clearance::fits(const Pose& p, float* room) const {
  float spare = 1e9f;
  bool quick = true;
  for (const auto& c : footprint_.circles()) {
    const glm::vec2 at = footprint_.circle_centre(p, c);
    if (!map_.inside(at)) return false;
    // A centre 1.4 m from a wall, with a 1 m circle and a 0.15 m margin, has 0.25 m to spare.
    const float w = map_.wall_distance(at) - c.radius - margins_.wall;
    const float h = map_.hazard_distance(at) - c.radius - margins_.hazard;
    spare = std::min({spare, w, h});
    if (w < 0.0f || h < 0.0f) quick = false;
  }
  // Written before the edge pass, so a pose refused there still reports 0; a circle centre outside
  // the map returns earlier and leaves it untouched.
  if (room) *room = std::max(spare, 0.0f);
  if (quick) return true;
  // The circles stick out past the corners: look at the edge itself.
  for (const glm::vec2& e : footprint_.edge()) {
    const glm::vec2 at = footprint_.edge_point(p, e);
    if (map_.wall_distance(at) < margins_.wall || map_.hazard_distance(at) < margins_.hazard)
      return false;
  }
  return true;
}

float Clearance::nearest(const Pose& p) const {
  return std::min(nearest_wall(p), nearest_hazard(p));
}

float Clearance::nearest_wall(const Pose& p) const {
  float best = 1e9f;
  for (const glm::vec2& e : footprint_.edge())
    best = std::min(best, map_.wall_distance(footprint_.edge_point(p, e)));
  return best;
}

float Clearance::nearest_hazard(const Pose& p) const {
  float best = 1e9f;
  for (const glm::vec2& e : footprint_.edge())
    best = std::min(best, map_.hazard_distance(footprint_.edge_point(p, e)));
  return best;
}

}  // namespace engine::autopilot
