// Where the sun's shadows can fall: a surface is drawn without the shadow lookup
// only where no caster's outline can reach it, so a wrong answer here would lose a
// shadow. And the mesh parts the 3D view draws apart must keep every triangle, and
// a lamp must be known to reach what it lights.
#include "platform/render/shadow_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/render/mesh_parts.h"
#include "platform/render/model_library.h"

namespace {

using engine::box_corners;
using engine::ShadowCells;

const glm::quat kLevel(1.0f, 0.0f, 0.0f, 0.0f);

// A sun from the south-west, 40 degrees up, over a 48 m square round the origin
// (as the 3D view lays it).
glm::vec3 sun_dir() {
  return glm::normalize(glm::vec3(0.6f, -0.84f, 0.5f));
}
glm::mat4 sun_square() {
  const glm::vec3 d = sun_dir();
  return glm::ortho(-24.0f, 24.0f, -24.0f, 24.0f, 1.0f, 200.0f) *
         glm::lookAt(-d * 100.0f, glm::vec3(0.0f), glm::vec3(0, 1, 0));
}

// A flat patch of ground, 1 m square, centred at (x, 0, z).
std::array<glm::vec3, 8> ground_at(float x, float z) {
  return box_corners({x, 0.0f, z}, kLevel, {0.5f, 0.01f, 0.5f});
}

TEST(ShadowCells, GroundInACastersShadowIsReachedAndGroundFarFromItIsNot) {
  ShadowCells cells(sun_square(), 4.0f / 640.0f);
  EXPECT_TRUE(cells.empty());
  EXPECT_FALSE(cells.shadowed(ground_at(0, 0)));  // no caster, no shadow
  // A 2 m cube standing at the origin: its shadow runs along the sun from its foot.
  cells.add_caster(0, box_corners({0, 1, 0}, kLevel, glm::vec3(1.0f)));
  EXPECT_FALSE(cells.empty());
  const glm::vec3 d = sun_dir();
  const glm::vec3 tip = glm::vec3(0, 2, 0) + d * (2.0f / -d.y);  // where its top's shadow lands
  EXPECT_TRUE(cells.shadowed(ground_at(0, 0)));
  EXPECT_TRUE(cells.shadowed(ground_at(tip.x, tip.z)));
  EXPECT_TRUE(cells.shadowed(ground_at(tip.x * 0.5f, tip.z * 0.5f)));
  // Against the sun, or well to the side of the shadow: out of reach.
  EXPECT_FALSE(cells.shadowed(ground_at(-6.0f, -5.0f)));
  EXPECT_FALSE(cells.shadowed(ground_at(8.0f, -9.0f)));
  // A caster does not count for itself when asked so; another one does.
  const auto top = box_corners({0, 2.0f, 0}, kLevel, {1.0f, 0.01f, 1.0f});
  EXPECT_FALSE(cells.shadowed(top, 0));
  EXPECT_TRUE(cells.shadowed(top, 1));
}

TEST(ShadowCells, OutlinesFollowTheBoxNotItsBoundingSquare) {
  // A long thin fence lying across the square's diagonal: its bounding box there
  // would cover most of the square; its outline covers a band.
  const glm::vec3 d = sun_dir();
  const glm::mat4 view = glm::lookAt(-d * 100.0f, glm::vec3(0.0f), glm::vec3(0, 1, 0));
  const auto on_ground = [](glm::vec3 v) { return glm::normalize(glm::vec3(v.x, 0.0f, v.z)); };
  const glm::vec3 right = on_ground({view[0][0], view[1][0], view[2][0]});
  const glm::vec3 up = on_ground({view[0][1], view[1][1], view[2][1]});
  const glm::vec3 along = glm::normalize(right + up);
  const glm::vec3 across = glm::normalize(glm::cross(glm::vec3(0, 1, 0), along));
  const glm::quat turned = glm::angleAxis(std::atan2(-along.z, along.x), glm::vec3(0, 1, 0));
  ASSERT_NEAR(glm::dot(turned * glm::vec3(1, 0, 0), along), 1.0f, 1e-4f);
  ShadowCells cells(sun_square(), 0.0f);
  cells.add_caster(0, box_corners({0, 0.5f, 0}, turned, {15.0f, 0.5f, 0.05f}));
  EXPECT_TRUE(cells.shadowed(ground_at(along.x * 12.0f, along.z * 12.0f)));
  const glm::vec3 aside = across * 8.0f + along * 6.0f;
  EXPECT_FALSE(cells.shadowed(ground_at(aside.x, aside.z)));
  EXPECT_FALSE(cells.shadowed(ground_at(-aside.x, -aside.z)));
}

TEST(ShadowCells, BoxesOutsideTheSquareMarkNothing) {
  ShadowCells cells(sun_square(), 4.0f / 640.0f);
  cells.add_caster(0, box_corners({300, 1, 300}, kLevel, glm::vec3(1.0f)));
  EXPECT_TRUE(cells.empty());
  EXPECT_FALSE(cells.shadowed(ground_at(0, 0)));
}

// The ground's top takes the shadow lookup only inside these windows: a shadow
// point outside them would be drawn lit.
constexpr int kW = 1280, kH = 720;

// A chase camera 3 m up, 8 m behind the origin, looking ahead (+z).
glm::mat4 chase_view() {
  return glm::perspective(glm::radians(60.0f), static_cast<float>(kW) / kH, 0.1f, 400.0f) *
         glm::lookAt(glm::vec3(0, 3, -8), glm::vec3(0, 0, 4), glm::vec3(0, 1, 0));
}

// Whether the window point of `p` lies in one of `windows`; false off the screen.
bool in_window(const std::vector<glm::ivec4>& windows, const glm::vec3& p) {
  const glm::vec4 clip = chase_view() * glm::vec4(p, 1.0f);
  const glm::vec2 px = (glm::vec2(clip) / clip.w + 1.0f) * 0.5f * glm::vec2(kW, kH);
  return std::any_of(windows.begin(), windows.end(), [&](const glm::ivec4& w) {
    return px.x >= static_cast<float>(w.x) && px.x < static_cast<float>(w.z) &&
           px.y >= static_cast<float>(w.y) && px.y < static_cast<float>(w.w);
  });
}

long long area(const std::vector<glm::ivec4>& windows) {
  long long a = 0;
  for (const glm::ivec4& w : windows) a += static_cast<long long>(w.z - w.x) * (w.w - w.y);
  return a;
}

TEST(ShadowWindows, HoldACastersWholeShadowOnTheTopAndLittleElse) {
  const auto cube = box_corners({0, 1, 0}, kLevel, glm::vec3(1.0f));
  const glm::vec3 d = sun_dir();
  const auto windows = engine::shadow_windows({cube}, 0.0f, d, chase_view(), kW, kH);
  ASSERT_FALSE(windows.empty());
  // The shadow on the ground: the cube's foot, and each corner cast along the sun,
  // and the points between them.
  std::vector<glm::vec3> shadow;
  for (const glm::vec3& c : cube) {
    shadow.push_back({c.x, 0.0f, c.z});
    shadow.push_back(c + d * (c.y / -d.y));
  }
  const std::size_t corners = shadow.size();
  for (std::size_t i = 0; i < corners; ++i)
    for (std::size_t j = i + 1; j < corners; ++j) shadow.push_back((shadow[i] + shadow[j]) * 0.5f);
  for (const glm::vec3& p : shadow) EXPECT_TRUE(in_window(windows, p)) << p.x << ", " << p.z;
  // Ground well away from it, on the screen, is not in them; nor most of the screen.
  EXPECT_FALSE(in_window(windows, {-9.0f, 0.0f, 12.0f}));
  EXPECT_FALSE(in_window(windows, {0.0f, 0.0f, -4.0f}));
  EXPECT_LT(area(windows), kW * kH / 4);
  // On the rasteriser's tiles, on the screen, and no pixel in two of them.
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const glm::ivec4& w = windows[i];
    EXPECT_EQ(w.x % 64, 0);
    EXPECT_EQ(w.y % 64, 0);
    EXPECT_TRUE(w.z % 64 == 0 || w.z == kW);
    EXPECT_TRUE(w.w % 64 == 0 || w.w == kH);
    EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.z <= kW && w.w <= kH && w.x < w.z && w.y < w.w);
    for (std::size_t j = i + 1; j < windows.size(); ++j) {
      const glm::ivec4& v = windows[j];
      EXPECT_FALSE(w.x < v.z && v.x < w.z && w.y < v.w && v.y < w.w) << i << " and " << j;
    }
  }
}

TEST(ShadowWindows, ABoxUnderTheTopCastsNothingAndOneBehindTheCameraStillCounts) {
  const glm::vec3 d = sun_dir();
  // Wholly under a top 1 m up (a deck over it).
  EXPECT_TRUE(engine::shadow_windows({box_corners({0, 0, 0}, kLevel, {1.0f, 0.5f, 1.0f})}, 1.0f,
                                     d, chase_view(), kW, kH)
                  .empty());
  // A 10 m mast behind the camera, the sun low behind it: its shadow runs ahead,
  // past the camera, into the bottom of the picture.
  const auto mast = box_corners({0, 5, -12}, kLevel, {0.3f, 5.0f, 0.3f});
  const glm::vec3 from_behind = glm::normalize(glm::vec3(0.0f, -0.5f, 1.0f));
  const auto ahead = engine::shadow_windows({mast}, 0.0f, from_behind, chase_view(), kW, kH);
  EXPECT_TRUE(in_window(ahead, {0.0f, 0.0f, 4.0f}));
  EXPECT_TRUE(std::any_of(ahead.begin(), ahead.end(), [](const glm::ivec4& w) { return w.y == 0; }));
  // The sun in front of it: the shadow runs away behind the camera.
  const glm::vec3 from_ahead = glm::normalize(glm::vec3(0.0f, -0.5f, -1.0f));
  EXPECT_TRUE(engine::shadow_windows({mast}, 0.0f, from_ahead, chase_view(), kW, kH).empty());
  // A sun at the horizon: shadows could be anywhere.
  EXPECT_EQ(engine::shadow_windows({mast}, 0.0f, glm::vec3(1, 0, 0), chase_view(), kW, kH),
            (std::vector<glm::ivec4>{{0, 0, kW, kH}}));
}

TEST(ShadowWindows, ALongBoxComesInPiecesThatTogetherAreTheBox) {
  const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  const glm::vec3 centre(3, 1, 5), half(20.0f, 1.0f, 0.1f);
  const auto pieces = engine::box_pieces(centre, turned, half, 4.0f);
  ASSERT_EQ(pieces.size(), 10u);
  // In the box's own frame: each piece 4 m long, side by side over its length.
  std::vector<float> starts;
  for (const auto& p : pieces) {
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& c : p) {
      const glm::vec3 own = glm::inverse(turned) * (c - centre);
      lo = glm::min(lo, own);
      hi = glm::max(hi, own);
    }
    EXPECT_NEAR(hi.x - lo.x, 4.0f, 1e-3f);
    EXPECT_NEAR(lo.y, -1.0f, 1e-3f);
    EXPECT_NEAR(hi.z, 0.1f, 1e-3f);
    starts.push_back(lo.x);
  }
  std::sort(starts.begin(), starts.end());
  for (std::size_t i = 0; i < starts.size(); ++i)
    EXPECT_NEAR(starts[i], -20.0f + 4.0f * static_cast<float>(i), 1e-3f);
  // A short one stays whole.
  EXPECT_EQ(engine::box_pieces(centre, turned, {1.0f, 1.0f, 1.0f}, 4.0f).size(), 1u);
}

// A large piece is cut finely only where a lamp reaches it: a wrong "no" here
// would lose a lamp's pool of light.
TEST(LampReach, ALampReachesABoxOnlyWithinItsRangeOfTheNearestPoint) {
  // A 20 m by 6 m deck, 1 m thick, turned 90 degrees about the vertical: it runs
  // along x in the world.
  const glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  const glm::vec3 lo(-3.0f, -0.5f, -10.0f), hi(3.0f, 0.5f, 10.0f);
  struct Case {
    glm::vec4 lamp;
    bool reached;
  };
  for (const Case& c : {
           Case{{0, 5, 0, 6}, true},      // over the middle, reach past the top
           Case{{0, 5, 0, 4}, false},     // over the middle, 4.5 m above the top
           Case{{9, 0.5f, 0, 1}, true},   // near the end of the turned deck
           Case{{0, 0.5f, 9, 1}, false},  // as far out beside it as the end is long
           Case{{12, 0, 0, 2.5f}, true},  // 2 m past the end
           Case{{0, 0, 0, 0.1f}, true},   // inside
       }) {
    SCOPED_TRACE(testing::Message() << c.lamp.x << "," << c.lamp.y << "," << c.lamp.z);
    EXPECT_EQ(engine::lamp_reaches(c.lamp, glm::vec3(0.0f), turned, lo, hi), c.reached);
    // The corners may come in either order.
    EXPECT_EQ(engine::lamp_reaches(c.lamp, glm::vec3(0.0f), turned, hi, lo), c.reached);
  }
  // Moved with its centre.
  EXPECT_TRUE(engine::lamp_reaches({100, 5, 50, 6}, {100, 0, 50}, turned, lo, hi));
  EXPECT_FALSE(engine::lamp_reaches({0, 5, 0, 6}, {100, 0, 50}, turned, lo, hi));
}

TEST(MeshParts, KeepEveryTriangleOnceAndGroupThemByFacingAndTileOuterFacesFirst) {
  // Models as they are, and large pieces cut finely and grouped in 8 m squares.
  struct Case {
    const char* name;
    glm::vec3 size;
    float cell, tile;
  };
  for (const Case& c :
       {Case{"building", glm::vec3(1.0f), 0.0f, 0.0f}, Case{"fence", glm::vec3(1.0f), 0.0f, 0.0f},
        Case{"cylinder", glm::vec3(1.0f), 0.0f, 0.0f}, Case{"plane", glm::vec3(1.0f), 0.0f, 0.0f},
        Case{"plane", glm::vec3(60.0f, 1.0f, 20.0f), 5.0f, 8.0f},
        Case{"box", glm::vec3(30.0f, 2.0f, 30.0f), 5.0f, 8.0f}}) {
    SCOPED_TRACE(std::string(c.name) + (c.tile > 0.0f ? " cut" : ""));
    engine::MeshBuilder m;
    ASSERT_TRUE(engine::build_model(c.name, &m));
    if (c.cell > 0.0f) m = m.subdivided(c.size, c.cell);
    const engine::MeshParts parts = engine::make_mesh_parts(m, c.size, c.tile);
    if (c.tile > 0.0f) {
      // A top 60 m by 20 m (or 30 m square) lies over several squares, and no part
      // of it reaches much past its own (a triangle of the cut is at most a cell
      // across; the sides are not cut).
      int tops = 0;
      for (const engine::MeshPart& part : parts.parts) {
        if (part.facing != 2) continue;
        ++tops;
        const glm::vec3 span = (part.hi - part.lo) * c.size;
        EXPECT_LE(span.x, c.tile + 2.0f * c.cell);
        EXPECT_LE(span.z, c.tile + 2.0f * c.cell);
      }
      EXPECT_GE(tops, 9);
    }
    ASSERT_EQ(parts.indices.size(), m.indices.size());
    // The same triangles, each once.
    std::map<std::array<unsigned short, 3>, int> count;
    for (std::size_t t = 0; t < m.indices.size(); t += 3)
      ++count[{m.indices[t], m.indices[t + 1], m.indices[t + 2]}];
    std::size_t covered = 0;
    for (const engine::MeshPart& part : parts.parts) {
      ASSERT_EQ(part.first, covered);
      covered += part.count;
      float last_out = 1e30f;
      for (std::uint32_t t = part.first; t < part.first + part.count; t += 3) {
        const std::array<unsigned short, 3> tri{parts.indices[t], parts.indices[t + 1],
                                                parts.indices[t + 2]};
        ASSERT_GT(count[tri]--, 0);
        // The faces standing furthest out come first (a building's panes before
        // its walls).
        if (part.facing != engine::MeshPart::kMixed) {
          const float out = glm::dot(m.vertices[tri[0]].pos, engine::facing_axis(part.facing));
          EXPECT_LE(out, last_out);
          last_out = out;
        }
        // Every vertex lies in its part's bounds and looks the part's way.
        for (unsigned short i : tri) {
          const engine::MeshVertex& v = m.vertices[i];
          EXPECT_TRUE(glm::all(glm::greaterThanEqual(v.pos, part.lo)));
          EXPECT_TRUE(glm::all(glm::lessThanEqual(v.pos, part.hi)));
          if (part.facing != engine::MeshPart::kMixed) {
            EXPECT_GT(glm::dot(v.normal, engine::facing_axis(part.facing)), 0.999f);
          }
        }
      }
    }
    EXPECT_EQ(covered, m.indices.size());
  }
}

}  // namespace
