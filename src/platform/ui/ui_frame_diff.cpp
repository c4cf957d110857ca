/*
 * Compares two frames run by run and gathers the bounds of the runs that changed. Size, texture
 * counter, runs and vertex count must match first, so that one run's range indexes both vertex
 * arrays.
 */
#include "platform/ui/ui_frame_diff.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

void grow(glm::vec4* area, const std::vector<UiVertex>& v, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    area->x = std::min(area->x, v[i].x), area->y = std::min(area->y, v[i].y);
    area->z = std::max(area->z, v[i].x), area->w = std::max(area->w, v[i].y);
  }
}

}  // namespace

bool changed_area(const UiFrame& before, const UiFrame& after, glm::vec4* area) {
  *area = glm::vec4(1e9f, 1e9f, -1e9f, -1e9f);
  if (before.width != after.width || before.height != after.height ||
      before.textures != after.textures || before.runs != after.runs ||
      before.vertices.size() != after.vertices.size())
    return false;
  const std::size_t n = after.runs.size();
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t first = after.runs[r].first;
    const std::size_t end = r + 1 < n ? after.runs[r + 1].first : after.vertices.size();
    // Compared byte by byte, which suits a struct of twelve floats; 0.0 against -0.0 counts as a
    // change and merely widens the area.
    if (std::memcmp(&before.vertices[first], &after.vertices[first],
                    (end - first) * sizeof(UiVertex)) == 0)
      continue;
    // Both places count: a box moving from x 10..50 to 30..70 gives 10..70, so its old pixels are
    // redrawn too.
    grow(area, before.vertices, first, end);
    grow(area, after.vertices, first, end);
  }
  return true;
}

}  // namespace engine
