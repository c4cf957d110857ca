#pragma once
// The route the autopilot drives through one level, for the level's overview: the
// level played headless on real physics, the vehicle's track kept.
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace kerbside {

struct OverviewRoute {
  std::vector<glm::vec2> points;  // x, z of the vehicle's centre, start to end
  std::string note;               // one line: how the drive went
};

OverviewRoute autopilot_route(const std::string& content_dir, const std::string& mode, int level);

}  // namespace kerbside
