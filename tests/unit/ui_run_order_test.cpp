// Joining the interface's runs keeps the picture: anything that overlaps keeps its
// drawing order, and a screen of separate tiles needs no more program changes than
// one tile.
#include "platform/ui/ui_run_order.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using engine::UiFrame;
using engine::UiVertex;

// A quad tagged with its place in the drawing order (in its red channel).
void quad(UiFrame& f, int program, unsigned texture, float x, float y, float w, float h) {
  if (f.runs.empty() || f.runs.back().program != program || f.runs.back().texture != texture)
    f.runs.push_back({program, texture, f.vertices.size()});
  const auto tag = static_cast<float>(f.vertices.size() / 6);
  for (auto [px, py] :
       {std::pair{x, y}, {x + w, y}, {x + w, y + h}, {x, y}, {x + w, y + h}, {x, y + h}})
    f.vertices.push_back(UiVertex{px, py, 0, 0, tag, 0, 0, 1, 0, 0, 0, 0});
}

struct Placed {
  float x0, y0, x1, y1;
  int program;
  unsigned texture;
};

// Every quad of `f` in its drawing order, by tag.
std::vector<std::pair<int, Placed>> drawn(const UiFrame& f) {
  std::vector<std::pair<int, Placed>> out;
  for (std::size_t r = 0; r < f.runs.size(); ++r) {
    const std::size_t end = r + 1 < f.runs.size() ? f.runs[r + 1].first : f.vertices.size();
    for (std::size_t i = f.runs[r].first; i < end; i += 6)
      out.push_back({static_cast<int>(f.vertices[i].r),
                     {f.vertices[i].x, f.vertices[i].y, f.vertices[i + 2].x, f.vertices[i + 2].y,
                      f.runs[r].program, f.runs[r].texture}});
  }
  return out;
}

bool overlap(const Placed& a, const Placed& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(UiRunOrder, OverlappingPiecesKeepTheirOrderAndEveryPieceStaysWithItsProgram) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0.0f, 600.0f), size(4.0f, 120.0f);
  for (int round = 0; round < 50; ++round) {
    UiFrame in;
    in.width = 640, in.height = 640;
    for (int k = 0; k < 80; ++k) {
      const int program = static_cast<int>(rng() % 3);
      quad(in, program, program == 1 ? 10u + rng() % 2 : 0u, pos(rng), pos(rng), size(rng),
           size(rng));
    }
    UiFrame out;
    engine::order_runs(in, &out);
    const auto before = drawn(in), after = drawn(out);
    ASSERT_EQ(after.size(), before.size());
    std::vector<int> place(before.size());
    for (std::size_t i = 0; i < after.size(); ++i) place[after[i].first] = static_cast<int>(i);
    for (std::size_t i = 0; i < before.size(); ++i) {
      const Placed& a = before[i].second;
      const Placed& moved = after[place[i]].second;
      EXPECT_EQ(moved.program, a.program);
      EXPECT_EQ(moved.texture, a.texture);
      for (std::size_t j = i + 1; j < before.size(); ++j) {
        if (overlap(a, before[j].second)) {
          ASSERT_LT(place[i], place[j]) << "quad " << j << " now drawn under quad " << i;
        }
      }
    }
    EXPECT_LE(out.runs.size(), in.runs.size());
  }
}

TEST(UiRunOrder, AGridOfTilesNeedsTheProgramChangesOfOneTile) {
  UiFrame in;
  in.width = 1280, in.height = 720;
  quad(in, 0, 0, 0, 0, 1280, 720);  // a dimming panel under everything
  for (int t = 0; t < 40; ++t) {
    const float x = 80.0f + static_cast<float>(t % 8) * 142.0f;
    const float y = 150.0f + static_cast<float>(t / 8) * 105.0f;
    quad(in, 0, 0, x, y + 4, 128, 90);       // shadow body
    quad(in, 1, 0, x, y + 4, 14, 14);        // its corner
    quad(in, 0, 0, x, y, 128, 90);           // fill
    quad(in, 1, 0, x, y, 14, 14);            // corner
    quad(in, 2, 7, x + 20, y + 30, 90, 30);  // caption
    quad(in, 0, 0, x, y, 128, 90);           // the lock's plate over it
    quad(in, 2, 8, x + 20, y + 60, 90, 20);  // the lock's caption
  }
  UiFrame out;
  engine::order_runs(in, &out);
  EXPECT_EQ(in.runs.size(), 1u + 40u * 7u - 1u);  // the panel and the first body share a run
  EXPECT_LE(out.runs.size(), 7u);
}

}  // namespace
