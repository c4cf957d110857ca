// The autopilot's mechanics on small made-up courses: distances to walls, Dubins
// curves, the search around walls and out of a dead end, a trailer's swing and a
// rig backing its trailer along a line.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "platform/autopilot/dubins.h"
#include "platform/autopilot/path_follower.h"
#include "platform/autopilot/planner.h"
#include "platform/autopilot/terrain_map.h"

namespace {

using namespace engine::autopilot;

constexpr float kPi = 3.14159265f;

// An axis-aligned box standing on the ground: centre x/z, size, height.
Shape box(float x, float z, float sx, float sz, float h = 1.0f, float y = 0.0f) {
  Shape s;
  s.center = {x, y + h * 0.5f, z};
  s.half = {sx * 0.5f, h * 0.5f, sz * 0.5f};
  return s;
}

Shape floor_plate(float size) {
  return box(0.0f, 0.0f, size, size, 0.2f, -0.2f);
}

VehicleModel car() {
  VehicleModel m;
  m.wheelbase = 2.8f;
  m.max_steer = 0.6f;
  m.half_width = 0.9f;
  m.front = 3.6f;
  m.rear = 0.9f;
  return m;
}

struct World {
  Course course;
  VehicleModel model = car();
  std::unique_ptr<TerrainMap> map;
  std::unique_ptr<Footprint> fp;
  std::unique_ptr<Clearance> clearance;

  void build(Margins m = {}) {
    map = std::make_unique<TerrainMap>(course, glm::vec2(0.0f), 100.0f);
    fp = std::make_unique<Footprint>(model);
    clearance = std::make_unique<Clearance>(*map, *fp, m);
  }
  Plan plan(const Pose& start, bool reverse = true) {
    PlannerSettings s;
    s.reverse = reverse;
    return plan_path(*clearance, nullptr, model, start, start.heading, course.goals, s);
  }
};

TEST(AutopilotDistances, EveryCellKnowsItsNearestSetCell) {
  const int nx = 31, nz = 17;
  std::mt19937 rng(7);
  std::vector<unsigned char> set(nx * nz, 0);
  for (auto& c : set) c = rng() % 23 == 0;
  const auto d = distance_transform(set, nx, nz);
  for (int k = 0; k < nz; ++k)
    for (int i = 0; i < nx; ++i) {
      double best = 1e9;
      for (int kk = 0; kk < nz; ++kk)
        for (int ii = 0; ii < nx; ++ii)
          if (set[kk * nx + ii]) best = std::min(best, std::hypot(double(ii - i), double(kk - k)));
      EXPECT_NEAR(d[k * nx + i], best, 1e-3) << "cell " << i << "," << k;
    }
}

// A map built a few cells at a time is the map built at once, and its distances
// are to the nearest wall or hazard cell (a course with fewer than 16 columns' worth
// left over at its edge, rows with no hazard, a turned box, a ramp, a ditch).
TEST(AutopilotDistances, AMapBuiltInSlicesIsTheMapBuiltAtOnce) {
  Course course;
  course.ground = {floor_plate(8.5f), box(-2.0f, 1.0f, 0.3f, 3.0f, 0.15f),
                   box(2.5f, -2.0f, 1.0f, 1.0f, 0.6f)};
  Shape ramp = box(0.5f, -3.0f, 2.0f, 1.5f, 0.3f);
  ramp.axes = glm::mat3(glm::rotate(glm::mat4(1.0f), 0.2f, glm::vec3(1, 0, 0)));
  course.ground.push_back(ramp);
  Shape turned = box(1.0f, 2.5f, 0.8f, 0.4f);
  turned.axes = glm::mat3(glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0, 1, 0)));
  course.hazards = {turned, box(-3.0f, -3.5f, 0.5f, 0.5f)};
  course.keep_off = {box(-1.0f, -1.0f, 0.6f, 0.6f)};
  const TerrainMap whole(course, glm::vec2(0.0f), 100.0f);
  ASSERT_TRUE(whole.ready());
  ASSERT_GT(whole.nx() % 16, 0);
  for (long budget : {1L, 37L, 900L}) {
    TerrainMap sliced(course, glm::vec2(0.0f), 100.0f, TerrainMap::Sliced{});
    int calls = 0;
    while (!sliced.build(budget)) ++calls;
    EXPECT_GT(calls, 5) << budget;
    ASSERT_EQ(sliced.nx(), whole.nx());
    ASSERT_EQ(sliced.nz(), whole.nz());
    for (int k = 0; k < whole.nz(); ++k)
      for (int i = 0; i < whole.nx(); ++i) {
        const glm::vec2 c = whole.cell_centre(i, k);
        ASSERT_EQ(sliced.height(c), whole.height(c)) << i << "," << k;
        ASSERT_EQ(sliced.roughness(c), whole.roughness(c)) << i << "," << k;
        ASSERT_EQ(sliced.wall_distance(c), whole.wall_distance(c)) << i << "," << k;
        ASSERT_EQ(sliced.hazard_distance(c), whole.hazard_distance(c)) << i << "," << k;
      }
  }
  // At a cell's centre the distance is the cell's own (to a rounding of the
  // lookup): 0 in the set, else to the nearest cell at 0.
  for (bool hazards : {false, true}) {
    auto dist = [&](glm::vec2 p) {
      return hazards ? whole.hazard_distance(p) : whole.wall_distance(p);
    };
    std::vector<glm::vec2> set;
    for (int k = 0; k < whole.nz(); ++k)
      for (int i = 0; i < whole.nx(); ++i)
        if (dist(whole.cell_centre(i, k)) < 1e-3f) set.push_back(whole.cell_centre(i, k));
    ASSERT_FALSE(set.empty());
    for (int k = 0; k < whole.nz(); ++k)
      for (int i = 0; i < whole.nx(); ++i) {
        const glm::vec2 c = whole.cell_centre(i, k);
        float best = 1e9f;
        for (const glm::vec2& q : set) best = std::min(best, glm::length(q - c));
        ASSERT_NEAR(dist(c), best, 1e-3f) << (hazards ? "hazard " : "wall ") << i << "," << k;
      }
  }
}

TEST(AutopilotDistances, KerbsAreClimbedAndWallsAreNot) {
  World w;
  w.course.ground = {floor_plate(20.0f), box(-3.0f, 0.0f, 0.3f, 10.0f, 0.15f),
                     box(3.0f, 0.0f, 0.3f, 10.0f, 0.3f)};
  w.build();
  // Beside the low kerb there is no wall; beside the high one there is.
  EXPECT_GT(w.map->wall_distance({-3.5f, 0.0f}), 3.0f);
  EXPECT_LT(w.map->wall_distance({2.5f, 0.0f}), 0.5f);
  EXPECT_GT(w.map->roughness({-3.0f, 0.0f}), 0.5f);
}

struct DubinsCase {
  Pose from, to;
};

TEST(AutopilotDubins, EndsWhereAskedTurningNoTighterThanTheRadius) {
  const float r = 4.0f;
  const DubinsCase cases[] = {
      {{0, 0, 0}, {0, 10, 0}},          // straight on
      {{0, 0, 0}, {8, 0, kPi}},         // a U-turn to the right
      {{0, 0, 0}, {-8, 0, kPi}},        // and to the left
      {{0, 0, 0}, {0, -6, 0}},          // the goal behind, facing away
      {{2, 3, 1.0f}, {-5, 12, -2.0f}},  // anywhere to anywhere
      {{0, 0, 0}, {1, 2, kPi * 0.5f}},  // closer than a turn
  };
  for (const auto& c : cases) {
    const auto path = dubins_path(c.from, c.to, r, 0.2f);
    ASSERT_FALSE(path.empty()) << c.to.x << "," << c.to.z;
    EXPECT_NEAR(path.back().pose.x, c.to.x, 0.05f);
    EXPECT_NEAR(path.back().pose.z, c.to.z, 0.05f);
    float length = 0.0f;
    Pose at = c.from;
    for (const auto& s : path) {
      EXPECT_LE(std::abs(s.curvature), 1.0f / r + 1e-5f);
      length += glm::length(s.pose.pos() - at.pos());
      at = s.pose;
    }
    EXPECT_GE(length + 0.01f, glm::length(c.to.pos() - c.from.pos()));
  }
  // Straight on is just the line.
  const auto line = dubins_path({0, 0, 0}, {0, 10, 0}, r, 0.5f);
  EXPECT_EQ(line.size(), 20u);
}

TEST(AutopilotPlanner, GoesRoundAWallThroughItsGapAndKeepsItsMargins) {
  World w;
  // A wall across the way with a gap at the east end, the goal beyond it.
  w.course.ground = {floor_plate(60.0f), box(-4.0f, 0.0f, 32.0f, 0.4f, 1.0f)};
  w.course.goals = {box(0.0f, 14.0f, 4.0f, 4.0f, 2.0f)};
  const Margins m{0.15f, 0.35f};
  w.build(m);
  const Plan p = w.plan({0.0f, -12.0f, 0.0f});
  ASSERT_TRUE(p.found);
  EXPECT_GE(p.tightest, m.wall - 0.03f);
  bool east = false;
  for (const auto& pt : p.points) {
    EXPECT_TRUE(w.clearance->fits(pt.pose)) << pt.pose.x << "," << pt.pose.z;
    east = east || (std::abs(pt.pose.z) < 1.0f && pt.pose.x > 12.0f);
  }
  EXPECT_TRUE(east) << "the path crosses the wall's line through the gap";
  EXPECT_TRUE(reaches(*w.fp, p.points.back().pose, w.course.goals, 0.0f));
}

// A search cut into slices (a frame's share each) does no more than each slice
// allows and ends on the very path the whole search finds at once.
TEST(AutopilotPlanner, ASearchInSlicesKeepsToItsBudgetAndFindsTheSamePath) {
  World w;
  w.course.ground = {floor_plate(60.0f), box(-4.0f, 0.0f, 32.0f, 0.4f, 1.0f)};
  w.course.goals = {box(0.0f, 14.0f, 4.0f, 4.0f, 2.0f)};
  w.build();
  const Pose start{0.0f, -12.0f, 0.0f};
  const Plan whole = w.plan(start);
  ASSERT_TRUE(whole.found);
  ASSERT_GT(whole.expanded, 20) << "enough work to cut up";

  PlannerSettings s;
  Search search(*w.clearance, nullptr, w.model, start, start.heading,
                goal_of(*w.fp, w.course.goals, s.reverse), s);
  int slices = 0;
  for (int before = 0; !search.done(); ++slices) {
    search.run(7);
    EXPECT_LE(search.expanded() - before, 7);
    before = search.expanded();
  }
  EXPECT_GT(slices, 2);
  const Plan sliced = search.plan();
  ASSERT_TRUE(sliced.found);
  EXPECT_EQ(sliced.expanded, whole.expanded);
  ASSERT_EQ(sliced.points.size(), whole.points.size());
  for (std::size_t i = 0; i < whole.points.size(); ++i) {
    EXPECT_EQ(sliced.points[i].pose.x, whole.points[i].pose.x);
    EXPECT_EQ(sliced.points[i].pose.z, whole.points[i].pose.z);
    EXPECT_EQ(sliced.points[i].dir, whole.points[i].dir);
  }
}

TEST(AutopilotPlanner, BacksOutOfADeadEndWhenItMayAndNotOtherwise) {
  World w;
  // A blind alley 3.2 m wide around the car, the goal behind it.
  w.course.ground = {floor_plate(60.0f), box(-1.8f, 5.0f, 0.4f, 14.0f),
                     box(1.8f, 5.0f, 0.4f, 14.0f), box(0.0f, 12.2f, 4.0f, 0.4f)};
  w.course.goals = {box(0.0f, -12.0f, 6.0f, 3.0f, 2.0f)};
  w.build();
  const Pose start{0.0f, 4.0f, 0.0f};
  const Plan back = w.plan(start, true);
  ASSERT_TRUE(back.found);
  EXPECT_EQ(back.points[1].dir, -1);
  EXPECT_FALSE(w.plan(start, false).found);
}

TEST(AutopilotPlanner, GivesUpAtOnceOnAGoalWalledIn) {
  World w;
  w.course.ground = {floor_plate(60.0f), box(0.0f, 10.0f, 8.0f, 0.4f), box(0.0f, 18.0f, 8.0f, 0.4f),
                     box(-4.0f, 14.0f, 0.4f, 8.4f), box(4.0f, 14.0f, 0.4f, 8.4f)};
  w.course.goals = {box(0.0f, 14.0f, 2.0f, 2.0f, 2.0f)};
  w.build();
  const Plan p = w.plan({0.0f, -10.0f, 0.0f});
  EXPECT_FALSE(p.found);
  EXPECT_EQ(p.expanded, 0);
}

TEST(AutopilotTrailer, SettlesBehindOnAStraightAndCutsInsideOnATurn) {
  VehicleModel m = car();
  m.trailer.present = true;
  m.trailer.hitch = 0.3f;
  m.trailer.length = 7.0f;
  // Straight on with the trailer 30° out: it comes back in line.
  Pose tractor{0.0f, 0.0f, 0.0f};
  float trailer = 0.5f;
  for (int i = 0; i < 300; ++i) {
    trailer += trailer_turn(m, tractor, trailer, 0.0f) * 0.1f;
    tractor.z += 0.1f;
  }
  EXPECT_NEAR(trailer, 0.0f, 0.02f);
  // Round a circle of 10 m: the trailer's axle runs on a smaller one.
  const float k = 0.1f;
  tractor = {0.0f, 0.0f, 0.0f};
  trailer = 0.0f;
  for (int i = 0; i < 600; ++i) {
    trailer += trailer_turn(m, tractor, trailer, k) * 0.1f;
    tractor.heading += k * 0.1f;
    tractor.x += std::sin(tractor.heading) * 0.1f;
    tractor.z += std::cos(tractor.heading) * 0.1f;
  }
  const glm::vec2 centre(10.0f, 0.0f);  // a right turn from facing +z at the origin
  const float tractor_r = glm::length(tractor.pos() - centre);
  const float trailer_r = glm::length(trailer_pose(m, tractor, trailer).pos() - centre);
  EXPECT_NEAR(tractor_r, 10.0f, 0.2f);
  EXPECT_LT(trailer_r, tractor_r - 1.0f);
  EXPECT_GT(tractor.heading - trailer, 0.3f);  // it swings out behind, towards the inside
}

// Backing a rig along a straight line from a start off it, the tractor and trailer
// moved by their kinematics: steered by its trailer the rig brings the trailer's
// axle onto the line with the hitch straight, never folding it far; steered as a
// lone vehicle backing (pure pursuit on the tractor) the trailer runs away and
// the hitch folds up.
TEST(AutopilotTrailer, BacksItsTrailerOntoALineWhenSteeredByTheHitch) {
  VehicleModel m;
  m.wheelbase = 3.7f;
  m.max_steer = 0.52f;
  m.trailer.present = true;
  m.trailer.hitch = 0.0f;
  m.trailer.length = 7.0f;
  Plan line;
  line.found = true;
  for (float z = 30.0f; z >= 0.0f; z -= 0.25f) line.points.push_back({Pose{0, z, 0}, 0.0f, -1, 0});

  struct Run {
    float widest = 0.0f, axle_x = 0.0f, hitch = 0.0f;
    bool lost = false, finished = false;
  };
  auto back = [&](bool by_trailer) {
    PathFollower f(line, m, DriveLimits{1.0f, 1.0f, 0.6f, 0.4f});
    Pose tractor{0.8f, 30.0f, 0.12f};
    float trailer = 0.2f;
    Run r;
    constexpr float dt = 0.02f, v = -1.0f;
    for (int i = 0; i < 3000 && !f.finished(); ++i) {
      const engine::VehicleInput in = f.step(tractor, v, dt, by_trailer ? &trailer : nullptr);
      r.lost = r.lost || f.lost();
      const float k = std::tan(in.steer * m.max_steer) / m.wheelbase;
      trailer += trailer_turn(m, tractor, trailer, k) * v * dt;
      const float h = tractor.heading + 0.5f * k * v * dt;
      tractor.x += std::sin(h) * v * dt;
      tractor.z += std::cos(h) * v * dt;
      tractor.heading += k * v * dt;
      r.widest = std::max(r.widest, std::abs(tractor.heading - trailer));
    }
    r.finished = f.finished();
    r.axle_x = trailer_pose(m, tractor, trailer).x;
    r.hitch = tractor.heading - trailer;
    return r;
  };
  const Run hitch = back(true);
  EXPECT_TRUE(hitch.finished);
  EXPECT_FALSE(hitch.lost);
  EXPECT_NEAR(hitch.axle_x, 0.0f, 0.15f) << "the trailer's axle ends on the line";
  EXPECT_NEAR(hitch.hitch, 0.0f, 0.05f) << "with the rig straight";
  EXPECT_LT(hitch.widest, 0.45f);
  const Run lone = back(false);
  EXPECT_GT(lone.widest, 0.6f) << "the hitch folds up when the trailer is left to itself";
}

}  // namespace
