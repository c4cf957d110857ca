#pragma once
// A top-down picture of one level as the game sets it up: every collider seen
// from above in its colours, the bays still to open drawn faintly, the vehicle at
// its start with an arrow for its heading, a 5 m grid and a caption; and, when
// given, the route the autopilot drove.
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace levels {

// Loads the mode's scene headless for `level` and writes a PNG to `png`. Returns
// an empty string, or what went wrong.
// `route`, when given, is drawn over the level as a line (the autopilot's drive,
// from the start to the goal) and `note` under the caption.
std::string write_overview(const std::string& content_dir, const std::string& mode, int level,
                           const std::string& png, const std::vector<glm::vec2>& route = {},
                           const std::string& note = "");

}  // namespace levels
