#include "platform/autopilot/clearance.h"

#include <algorithm>

namespace engine::autopilot {

bool Clearance::fits(const Pose& p, glm::vec2 ahead, float* room) const {
  float spare = 1e9f;
  const auto& circles = footprint_.circles();
  const glm::vec2 at = p.pos();
  unsigned failing = 0;  // circles the quick test could not clear, one bit each
  for (std::size_t i = 0; i < circles.size(); ++i) {
    float w, h;
    if (!map_.distances(at + ahead * circles[i].along, w, h)) return false;
    w -= circles[i].radius + margins_.wall;
    h -= circles[i].radius + margins_.hazard;
    spare = std::min({spare, w, h});
    if (w < 0.0f || h < 0.0f) failing |= 1u << std::min<std::size_t>(i, 31);
  }
  if (room) *room = std::max(spare, 0.0f);
  if (!failing) return true;
  // The circles stick out past the corners: look at the edge itself, where it runs
  // inside a circle that did not clear (every edge point is inside its own circle).
  const float rear = footprint_.rear();
  const float seg = (footprint_.front() + rear) / static_cast<float>(circles.size());
  const int last = static_cast<int>(circles.size()) - 1;
  const glm::vec2 side(ahead.y, -ahead.x);  // p.side()
  for (const glm::vec2& e : footprint_.edge()) {
    const int i = std::clamp(static_cast<int>((e.y + rear) / seg), 0, last);
    if (!(failing & (1u << std::min(i, 31)))) continue;
    float w, h;
    map_.distances(at + side * e.x + ahead * e.y, w, h);
    if (w < margins_.wall || h < margins_.hazard) return false;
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
