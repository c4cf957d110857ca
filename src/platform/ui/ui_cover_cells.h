#pragma once
// How a kept picture of the interface goes back over the window. Only the window
// cells (32 px squares) the frame draws in are shown, and a cell that only flat
// fills reach, each filling it whole (a dimming panel between the tiles), is drawn
// as those fills again instead: a software rasteriser blends a plain colour at
// about half the cost of a texture read. Plain arithmetic, no GL.
#include <glm/glm.hpp>
#include <vector>

#include "platform/ui/ui_frame.h"

namespace engine {

struct CoverPlan {
  struct Fill {
    glm::vec4 rect;   // x0, y0, x1, y1 in window pixels
    glm::vec4 color;  // as the frame drew it (straight alpha)
  };
  std::vector<glm::vec4> picture;  // rects shown from the picture
  std::vector<Fill> fills;         // rects drawn as plain fills, in drawing order
};

// Every pixel the frame draws in lies in one rect of the plan; the rest are left.
CoverPlan plan_cover(const UiFrame& frame, int cell = 32);

}  // namespace engine
