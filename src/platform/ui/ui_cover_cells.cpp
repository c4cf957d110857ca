/*
 * Splits the window into square cells and decides, for each one a frame drew in, whether it is
 * shown from the kept picture or redrawn as plain fills. The runs are walked first, and each rect
 * fill or triangle marks the cells its bounds touch. Each row is then swept from left to right,
 * and neighbouring cells shown the same way are joined into one rect. A single triangle or partly
 * covering fill sends a cell to the picture, because whole fills alone could not reproduce it.
 */
#include "platform/ui/ui_cover_cells.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Six vertices a, b, d, a, d, e of an axis-aligned rect (the canvas's quads).
bool is_rect(const std::vector<UiVertex>& v, std::size_t i) {
  // The corners must run a top left, b top right, d bottom right, e bottom left, as in (0,0),
  // (64,0), (64,32), (0,32), with a and d repeated exactly. A rect without area fails the last two
  // tests.
  if (i + 6 > v.size()) return false;
  const UiVertex &a = v[i], &b = v[i + 1], &d = v[i + 2], &e = v[i + 5];
  auto same = [](const UiVertex& p, const UiVertex& q) { return p.x == q.x && p.y == q.y; };
  return same(v[i + 3], a) && same(v[i + 4], d) && b.y == a.y && b.x == d.x && e.x == a.x &&
         e.y == d.y && a.x < d.x && a.y < d.y;
}

}  // namespace

CoverPlan plan_cover(const UiFrame& frame, int cell) {
  // Rounded up so that a partial cell at the right or bottom edge counts: a width of 100 with 32
  // px cells gives 4 columns, the last one 4 px wide. The cell size must be positive.
  const int cols = (frame.width + cell - 1) / cell, rows = (frame.height + cell - 1) / cell;
  const auto n = static_cast<std::size_t>(cols) * rows;
  std::vector<unsigned char> used(n, 0);
  // Per cell: the whole fills over it (their first vertex), in drawing order, and
  // whether anything else reaches it.
  std::vector<std::vector<std::size_t>> cell_fills(n);
  std::vector<unsigned char> spoiled(n, 0);
  const std::vector<UiVertex>& v = frame.vertices;

  auto mark = [&](float x0, float y0, float x1, float y1, std::size_t quad, bool whole_fill) {
    if (x1 <= 0.0f || y1 <= 0.0f || x0 >= static_cast<float>(frame.width) ||
        y0 >= static_cast<float>(frame.height))
      return;
    const int c0 = std::max(0, static_cast<int>(x0) / cell);
    // The last pixel touched, not the end coordinate, picks the last cell: x1 = 64 gives pixel 63
    // and column 1, while x1 = 64.5 gives pixel 64 and column 2.
    const int c1 = std::min(cols - 1, static_cast<int>(std::ceil(x1) - 1.0f) / cell);
    const int r0 = std::max(0, static_cast<int>(y0) / cell);
    const int r1 = std::min(rows - 1, static_cast<int>(std::ceil(y1) - 1.0f) / cell);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const auto k = static_cast<std::size_t>(r) * cols + c;
        used[k] = 1;
        // The cell's pixels, all inside the fill?
        const float cx0 = static_cast<float>(c * cell), cy0 = static_cast<float>(r * cell);
        // Cells are cut at the window's edge, otherwise a fill of exactly the window's size would
        // never count as covering the last column or row.
        const float cx1 = std::min(static_cast<float>(frame.width), cx0 + static_cast<float>(cell));
        const float cy1 =
            std::min(static_cast<float>(frame.height), cy0 + static_cast<float>(cell));
        if (whole_fill && x0 <= cx0 && y0 <= cy0 && x1 >= cx1 && y1 >= cy1)
          cell_fills[k].push_back(quad);
        else
          spoiled[k] = 1;
      }
  };
  for (std::size_t r = 0; r < frame.runs.size(); ++r) {
    const std::size_t end = r + 1 < frame.runs.size() ? frame.runs[r + 1].first : v.size();
    const bool flat_run = frame.runs[r].program == kUiFlatProgram;
    for (std::size_t i = frame.runs[r].first; i + 2 < end;) {
      // Six vertices are taken together only for a marked fill that is really a rect; its two
      // triangles apart would each spoil the cells below them.
      if (flat_run && i + 6 <= end && v[i].p3 == 3.0f && is_rect(v, i)) {
        mark(v[i].x, v[i].y, v[i + 2].x, v[i + 2].y, i, true);
        i += 6;
        continue;
      }
      // The bounds may take in cells the triangle itself misses; those are shown from the picture
      // too, which costs a blend but changes nothing.
      mark(std::min({v[i].x, v[i + 1].x, v[i + 2].x}), std::min({v[i].y, v[i + 1].y, v[i + 2].y}),
           std::max({v[i].x, v[i + 1].x, v[i + 2].x}), std::max({v[i].y, v[i + 1].y, v[i + 2].y}),
           i, false);
      i += 3;
    }
  }

  CoverPlan plan;
  auto same_fills = [&](std::size_t a, std::size_t b) {
    // The lists hold quad indices in drawing order, so equal lists mean the same fills stacked the
    // same way.
    return !spoiled[a] && !spoiled[b] && cell_fills[a] == cell_fills[b];
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols;) {
      const auto k = static_cast<std::size_t>(r) * cols + c;
      if (!used[k]) {
        ++c;
        continue;
      }
      // A run of cells shown the same way: from the picture, or as the same fills.
      int to = c + 1;
      while (to < cols && used[k + static_cast<std::size_t>(to - c)] &&
             (spoiled[k] ? spoiled[k + static_cast<std::size_t>(to - c)] != 0
                         : same_fills(k, k + static_cast<std::size_t>(to - c))))
        ++to;
      const glm::vec4 rect(
          static_cast<float>(c * cell), static_cast<float>(r * cell),
          std::min(static_cast<float>(frame.width), static_cast<float>(to * cell)),
          std::min(static_cast<float>(frame.height), static_cast<float>((r + 1) * cell)));
      if (spoiled[k]) {
        plan.picture.push_back(rect);
      } else {
        // Order matters, since translucent fills blend over one another. The colour comes from the
        // first vertex, so a fill must have the same colour at all six.
        for (std::size_t q : cell_fills[k])
          plan.fills.push_back({rect, glm::vec4(v[q].r, v[q].g, v[q].b, v[q].a)});
      }
      c = to;
    }
  }
  return plan;
}

}  // namespace engine
