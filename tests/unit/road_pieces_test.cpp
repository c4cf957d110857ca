// Cargo course pieces: the pen carries on from where the last stretch ended, and
// on every course the road is clear of the ditches that edge it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/core/registry.h"
#include "platform/levels/level_builder.h"

namespace {

using engine::Json;

// A footprint on the ground: centre, half extents across and along, heading.
struct Footprint {
  // `half.x` is half the width and `half.y` half the length, which is the z size. The heading is
  // in degrees and is turned to radians where it is used.
  glm::vec2 c, half;
  float heading;
  std::string name, tag;
};

// Walks the object tree and keeps a running position and heading, so each footprint comes out in
// world terms. Heights and tilts are left out. `triggers_only` picks one group exactly: true gives
// only triggers, false only solid colliders.
void collect(const Json& list, glm::vec2 origin, float origin_heading, std::vector<Footprint>& out,
             bool triggers_only, const std::string& prefix = "") {
  for (auto& o : list) {
    const Json pos = o.value("position", Json::array({0, 0, 0}));
    const glm::vec2 local(pos[0].get<float>(), pos[2].get<float>());
    const float h0 = glm::radians(origin_heading);
    // Turns the local offset by the parent's heading before adding it. A child 10 m ahead, local
    // (0, 10), of a parent heading 90 lands 10 m along +x.
    const glm::vec2 at = origin + glm::vec2(local.x * std::cos(h0) + local.y * std::sin(h0),
                                            -local.x * std::sin(h0) + local.y * std::cos(h0));
    // Only the yaw, the second rotation value, is added. An object without a rotation keeps its
    // parent's heading.
    const float heading =
        origin_heading + (o.contains("rotation") ? o["rotation"][1].get<float>() : 0);
    const std::string name = prefix + o.value("name", "");
    for (auto& c : o.value("components", Json::array()))
      if (c["type"] == "Collider" && c.value("trigger", false) == triggers_only)
        out.push_back({at,
                       {c["size"][0].get<float>() / 2, c["size"][2].get<float>() / 2},
                       heading,
                       name,
                       o.value("tag", "")});
    // Children carry their parent's name in front, as in "Road/Kerb", so the name tests on the
    // start of the string also catch colliders that sit on children.
    if (o.contains("children")) collect(o["children"], at, heading, out, triggers_only, name + "/");
  }
}

// The order runs round the rectangle: back left, back right, front right, front left. `overlap`
// takes neighbouring entries as edges, so another order would give it diagonals.
std::vector<glm::vec2> corners(const Footprint& f) {
  const float h = glm::radians(f.heading);
  const glm::vec2 right(std::cos(h), -std::sin(h)), fwd(std::sin(h), std::cos(h));
  return {f.c - right * f.half.x - fwd * f.half.y, f.c + right * f.half.x - fwd * f.half.y,
          f.c + right * f.half.x + fwd * f.half.y, f.c - right * f.half.x + fwd * f.half.y};
}

// Separating axes: the two footprints overlap by more than `slack` on every axis.
bool overlap(const Footprint& a, const Footprint& b, float slack) {
  const auto ca = corners(a), cb = corners(b);
  // The edges of both rectangles have to be tried, since the axis that separates them may belong
  // to either one.
  for (const auto* poly : {&ca, &cb})
    for (int i = 0; i < 4; ++i) {
      // The normal has length 1, so the projections, and with them `slack`, are in metres. An edge
      // of zero length could not be normalized, so footprints need a real width and length.
      const glm::vec2 e = (*poly)[(i + 1) % 4] - (*poly)[i],
                      n = glm::normalize(glm::vec2(e.y, -e.x));
      float lo_a = 1e9f, hi_a = -1e9f, lo_b = 1e9f, hi_b = -1e9f;
      for (auto p : ca)
        lo_a = std::min(lo_a, glm::dot(p, n)), hi_a = std::max(hi_a, glm::dot(p, n));
      for (auto p : cb)
        lo_b = std::min(lo_b, glm::dot(p, n)), hi_b = std::max(hi_b, glm::dot(p, n));
      // One axis with a gap settles it. With a slack of 0.05, spans 0 to 8 and 7.96 to 10 share
      // only 0.04 and count as apart.
      if (hi_a <= lo_b + slack || hi_b <= lo_a + slack) return false;
    }
  return true;
}

levels::BuiltLevel build(const std::string& text) {
  return levels::build_level("theme: t\n" + text, "t.level", "Levels/Lvl41");
}

// Searches this list only, not the children. The result refers into the list, so the built level
// must outlive it. A missing name throws, which fails the calling test with that name.
const Json& named(const Json& list, const std::string& name) {
  for (auto& o : list)
    if (o.value("name", "") == name) return o;
  throw std::runtime_error("no object " + name);
}

TEST(RoadPieces, PenCarriesOnRoundABend) {
  // A quarter turn right on a 20 m curve ends 20 m on and 20 m across, heading +x:
  // the finish laid there sits across the road facing along it.
  const auto built = build("road 0 0 0 w=8\nbend 90 r=20\nfinish l=4\nstraight 10\n");
  const Json& finish = named(built.objects, "Finish");
  // The bend ends at x = 20, and the finish is 4 m long with its position at its centre, so it
  // lies another 2 m on, at 22.
  EXPECT_NEAR(finish["position"][0].get<float>(), 22.0f, 0.01f);
  EXPECT_NEAR(finish["position"][2].get<float>(), 20.0f, 0.01f);
  EXPECT_NEAR(finish["rotation"][1].get<float>(), 90.0f, 0.01f);
  EXPECT_EQ(finish["tag"], "Finish");
  // The ground reaches round the whole course, and the first stretch keeps the plain names.
  for (const char* n : {"Road", "DitchLeft", "DitchRight", "Ground", "EndStop"})
    EXPECT_NO_THROW(named(built.objects, n)) << n;
}

// The pen marks the road's middle where it starts and after every stretch, in
// order, so the HUD can follow the road round a bend to the finish.
TEST(RoadPieces, ThePenLeavesPointsAlongTheRoadsMiddle) {
  const auto built = build("road 0 0 0 w=8\nstraight 30\nbend 90 r=20\nstraight 10\nfinish\n");
  const Json& group = named(built.objects, "Course");
  std::vector<std::pair<int, glm::vec2>> points;
  for (const Json& p : group["children"]) {
    ASSERT_EQ(p["components"].size(), 1u) << "a point and nothing else: no collider, no renderer";
    EXPECT_EQ(p["components"][0]["type"], "CoursePoint");
    points.emplace_back(p["components"][0]["order"].get<int>(),
                        glm::vec2(p["position"][0].get<float>(), p["position"][2].get<float>()));
  }
  std::sort(points.begin(), points.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  ASSERT_GE(points.size(), 4u);
  EXPECT_EQ(points.front().second, glm::vec2(0, 0)) << "where the road starts";
  EXPECT_NEAR(points[1].second.y, 30.0f, 0.01f);
  // Round the bend every point is 20 m from its centre (20, 30), then 10 m on east.
  for (std::size_t i = 2; i + 1 < points.size(); ++i)
    EXPECT_NEAR(glm::length(points[i].second - glm::vec2(20, 30)), 20.0f, 0.2f) << i;
  EXPECT_NEAR(points.back().second.x, 30.0f, 0.01f);
  EXPECT_NEAR(points.back().second.y, 50.0f, 0.01f);
  for (std::size_t i = 1; i < points.size(); ++i)
    EXPECT_EQ(points[i].first, points[i - 1].first + 1) << "one order after another";
}

TEST(RoadPieces, CheckpointArmIsSolidUntilLifted) {
  const auto built = build("road 0 0 0 w=8\nstraight 10\ncheckpoint\nstraight 30\n");
  const Json& cp = named(built.objects, "Checkpoint");
  // The barrier is named by its full path, which starts with the root passed to `build_level`.
  // Components are taken by index, so their order in the checkpoint matters here.
  EXPECT_EQ(cp["components"][1]["container1"], "Levels/Lvl41/Checkpoint/BarrierDown");
  EXPECT_EQ(cp["components"][1]["container2"], "Levels/Lvl41/Checkpoint/BarrierUp");
  const Json& down = named(cp["children"], "BarrierDown");
  const Json& up = named(cp["children"], "BarrierUp");
  bool solid = false;
  // One solid collider is enough, whatever else the arm carries. A trigger would not stop a truck.
  for (auto& c : down["components"]) solid |= c["type"] == "Collider" && !c.value("trigger", false);
  EXPECT_TRUE(solid);
  EXPECT_EQ(up["active"], false);
  // The lifted arm may have no collider at all, not even a trigger, so nothing is in the way once
  // it replaces the lowered one.
  for (auto& c : up["components"]) EXPECT_NE(c["type"], "Collider");
}

TEST(RoadPieces, FaultsNameTheLine) {
  // Messages are compared whole, wording and line number included. The gate case leaves 8 - 7.5 =
  // 0.5 m where 1 m is required, and the rise of 2 over 10 m is 1 in 5.
  const std::pair<const char*, const char*> cases[] = {
      {"straight 10\n", "t.level:2: straight: needs a `road X Z HEADING` line before it"},
      {"road 0 0\nstraight 10 rise=2\n", "t.level:3: straight: rise is steeper than 1 in 10"},
      {"road 0 0\nbend 90 r=5\n", "t.level:3: bend: r must be at least the road's width"},
      {"road 0 0 w=8\ngate w=7.5\n",
       "t.level:3: gate: the opening must be at least 1 m narrower than the road"},
      {"road 0 0\nroad 5 5\n", "t.level:3: road: a level has one road"},
      {"road 0 0\nstraight 10 bumps=1 bump_h=0.5\n",
       "t.level:3: straight: bump_h must be above the road and at most a kerb's height over it"},
  };
  for (auto& [text, message] : cases) {
    try {
      build(text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error for: " << text;
    } catch (const engine::SceneError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// On every course a truck on the road touches no ditch: no stretch of road or
// bridge overlaps a ditch, bends and joints included.
TEST(RoadPieces, EveryCourseKeepsItsRoadClearOfTheDitches) {
  // Opening a course that is missing ends the whole test, not just this round.
  for (int level = 41; level <= 50; ++level) {
    const std::string file = levels::level_file("cargo/" + std::to_string(level));
    std::ifstream in(std::string(KERBSIDE_SOURCE_DIR) + "/content/" + file);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    const auto built = levels::build_level(text.str(), file, "Levels/Lvl" + std::to_string(level));
    std::vector<Footprint> solids, triggers;
    collect(built.objects, {0, 0}, 0, solids, false);
    collect(built.objects, {0, 0}, 0, triggers, true);
    // Counted so that the test cannot pass on nothing, for example if the pieces were renamed and
    // the name filters matched none. `roads` counts the pairs compared, not the pieces.
    int roads = 0, ditches = 0;
    for (auto& d : triggers) {
      // `rfind` with position 0 matches only at the start of the name, so "DitchLeft" passes and a
      // name with "Ditch" further in does not.
      if (d.name.rfind("Ditch", 0) != 0) continue;
      ++ditches;
      EXPECT_EQ(d.tag, "Box") << file << " " << d.name;
      for (auto& r : solids) {
        if (r.name.rfind("Road", 0) != 0 && r.name.rfind("Bridge", 0) != 0) continue;
        ++roads;
        // Road and ditch may share an edge. The 5 cm of slack keeps that, and the rounding in
        // turned corners, from counting as an overlap.
        EXPECT_FALSE(overlap(r, d, 0.05f)) << file << ": " << r.name << " runs into " << d.name;
      }
    }
    EXPECT_GT(ditches, 0) << file;
    EXPECT_GT(roads, 0) << file;
  }
}

}  // namespace
