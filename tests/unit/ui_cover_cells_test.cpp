// How a kept picture goes back over the window: every cell the frame draws in is
// shown once, from the picture or, where only whole fills reach, as those fills.
#include "platform/ui/ui_cover_cells.h"

#include <gtest/gtest.h>

namespace {

using engine::CoverPlan;
using engine::UiFrame;
using engine::UiVertex;

void fill(UiFrame& f, float x0, float y0, float x1, float y1, glm::vec4 c) {
  f.runs.push_back({engine::kUiFlatProgram, 0, f.vertices.size()});
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}})
    f.vertices.push_back(UiVertex{x, y, 0, 0, c.r, c.g, c.b, c.a, 0, 0, 0, 3.0f});
}

void glyph(UiFrame& f, float x0, float y0, float x1, float y1) {
  f.runs.push_back({2, 7, f.vertices.size()});
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}})
    f.vertices.push_back(UiVertex{x, y, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1.0f});
}

// How many rects of the plan hold the pixel, and the fills over it.
int holders(const CoverPlan& p, float x, float y, std::vector<glm::vec4>* colors) {
  auto in = [&](const glm::vec4& r) { return x >= r.x && x < r.z && y >= r.y && y < r.w; };
  int n = 0;
  for (const glm::vec4& r : p.picture) n += in(r);
  bool filled = false;
  for (const CoverPlan::Fill& f : p.fills)
    if (in(f.rect)) {
      colors->push_back(f.color);
      filled = true;
    }
  return n + (filled ? 1 : 0);
}

TEST(UiCoverCells, EachDrawnCellOnceFromThePictureOrAsTheWholeFillsOverIt) {
  UiFrame f;
  f.width = 1280, f.height = 720;
  const glm::vec4 dim(0, 0, 0, 0.35f), tile(0.2f, 0.4f, 0.6f, 1.0f);
  fill(f, 0, 0, 1280, 720, dim);      // a dimming panel over the window
  fill(f, 100, 100, 300, 200, tile);  // a tile, not on cell lines
  glyph(f, 140, 140, 160, 160);       // its caption
  fill(f, 640, 64, 704, 128, tile);   // a tile exactly on two cells
  const CoverPlan plan = engine::plan_cover(f);

  for (float y = 0.5f; y < 720.0f; y += 16.0f)
    for (float x = 0.5f; x < 1280.0f; x += 16.0f) {
      std::vector<glm::vec4> colors;
      ASSERT_EQ(holders(plan, x, y, &colors), 1) << x << "," << y << ": once, and only once";
    }
  std::vector<glm::vec4> c;
  holders(plan, 1000.5f, 600.5f, &c);
  EXPECT_EQ(c, std::vector<glm::vec4>({dim})) << "only the panel: drawn as the panel";
  c.clear();
  holders(plan, 650.5f, 70.5f, &c);
  EXPECT_EQ(c, std::vector<glm::vec4>({dim, tile})) << "the panel, then the tile, in order";
  c.clear();
  holders(plan, 150.5f, 150.5f, &c);
  EXPECT_TRUE(c.empty()) << "the caption's cell comes from the picture";
  c.clear();
  holders(plan, 101.5f, 101.5f, &c);
  EXPECT_TRUE(c.empty()) << "a tile's edge inside a cell comes from the picture";

  UiFrame sparse;  // a HUD in one corner: the rest of the window is left alone
  sparse.width = 1280, sparse.height = 720;
  glyph(sparse, 10, 10, 50, 30);
  const CoverPlan corner = engine::plan_cover(sparse);
  std::vector<glm::vec4> none;
  EXPECT_EQ(holders(corner, 20.5f, 20.5f, &none), 1);
  EXPECT_EQ(holders(corner, 600.5f, 400.5f, &none), 0);
}

}  // namespace
