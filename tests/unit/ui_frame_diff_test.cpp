// Where a frame of the interface differs from the last one: the old and new bounds
// of what changed, or no answer when the frames are not drawn alike.
#include "platform/ui/ui_frame_diff.h"

#include <gtest/gtest.h>

namespace {

using engine::UiFrame;
using engine::UiVertex;

// Builds frames of three quads and compares pairs of them with changed_area. It answers true with
// a box of min and max corners, or false when the two frames can't be compared. tiles varies one
// colour and one x position, so a pair differs in a known quad.
void quad(UiFrame& f, int program, float x, float y, float w, float h, float red) {
  // A run stores the index of its first vertex, so it has to be pushed before the loop adds the
  // six vertices.
  f.runs.push_back({program, 0, f.vertices.size()});
  for (auto [px, py] :
       {std::pair{x, y}, {x + w, y}, {x + w, y + h}, {x, y}, {x + w, y + h}, {x, y + h}})
    f.vertices.push_back(UiVertex{px, py, 0, 0, red, 0, 0, 1, 0, 0, 0, 0});
}

UiFrame tiles(float hovered_red, float moved_x) {
  UiFrame f;
  f.width = 1280, f.height = 720;
  quad(f, 0, 0, 0, 1280, 720, 0.0f);
  quad(f, 0, 100, 100, 50, 50, hovered_red);
  quad(f, 1, moved_x, 300, 40, 40, 0.5f);
  return f;
}

TEST(UiFrameDiff, TheChangedRunsOldAndNewBoundsOrNoAnswerWhenTheFramesDiffer) {
  glm::vec4 area;
  ASSERT_TRUE(engine::changed_area(tiles(0.2f, 400), tiles(0.2f, 400), &area));
  // No change is still a true answer, marked by an inverted box whose right edge lies left of its
  // left edge.
  EXPECT_LT(area.z, area.x) << "nothing changed";

  ASSERT_TRUE(engine::changed_area(tiles(0.2f, 400), tiles(0.3f, 400), &area));
  EXPECT_EQ(area, glm::vec4(100, 100, 150, 150)) << "the hovered tile only";

  ASSERT_TRUE(engine::changed_area(tiles(0.2f, 400), tiles(0.2f, 500), &area));
  // The box runs from the old left edge, 400, to the new right edge, 500 + 40 = 540.
  EXPECT_EQ(area, glm::vec4(400, 300, 540, 340)) << "where it was and where it is";

  UiFrame more = tiles(0.2f, 400);
  quad(more, 0, 10, 10, 5, 5, 1.0f);
  EXPECT_FALSE(engine::changed_area(tiles(0.2f, 400), more, &area)) << "a widget came";
  UiFrame wider = tiles(0.2f, 400);
  wider.width = 2340;
  EXPECT_FALSE(engine::changed_area(tiles(0.2f, 400), wider, &area)) << "another window";
  UiFrame atlases = tiles(0.2f, 400);
  atlases.textures = 1;
  EXPECT_FALSE(engine::changed_area(tiles(0.2f, 400), atlases, &area)) << "the atlases went";
}

}  // namespace
