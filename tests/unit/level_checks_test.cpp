// Every level file of every mode, loaded as the game sets it up: the vehicle
// starts clear of everything and on the ground, where the level file's start line
// puts it (a truck along its road), no goal, bay or hazard is sunk in another
// collider, and the goal and the start lie inside the level's edge.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"
#include "platform/levels/level_modes.h"
#include "platform/levels/level_shapes.h"
#include "platform/physics/parking_spot.h"
#include "platform/physics/physics.h"

namespace {

namespace fs = std::filesystem;
using levels::Shape;

struct LevelCase {
  std::string mode;
  int level;
};

std::vector<LevelCase> level_files() {
  std::vector<LevelCase> out;
  const fs::path root = fs::path(engine::default_content_dir()) / "levels";
  for (const auto& mode : levels::level_modes()) {
    if (!fs::is_directory(root / mode.mode)) continue;
    for (int n = mode.first; n <= mode.last; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%02d.level", n);
      if (fs::exists(root / mode.mode / name)) out.push_back({mode.mode, n});
    }
  }
  return out;
}

bool under(const engine::GameObject* o, const engine::GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// A hazard, a goal or a bay: what the player must be able to reach or avoid.
bool counts(const Shape& s) {
  return s.tag == "Finish" || s.bay || s.tag == "Enemy" || s.tag == "Enemy2" || s.tag == "Enemy3";
}

// Sunk: it overlaps a solid and, where they overlap, hardly rises above it (a goal
// volume may reach down into the road it lies on, but not be covered by a hill).
bool buried(const Shape& a, const Shape& b) {
  if (!levels::overlap(a, b, 0.05f)) return false;
  if (!b.covers({a.centre.x, a.centre.z})) return true;  // a side sunk into b
  return a.top() < b.top() + 0.3f;
}

// The level's edge: fences, and floor sensors beside a road.
bool edge(const Shape& s) {
  return s.mesh == "fence" || s.floor_sensor;
}

class LevelChecks : public testing::TestWithParam<LevelCase> {
 protected:
  void SetUp() override {
    const auto* mode = levels::find_mode(GetParam().mode);
    ASSERT_TRUE(mode);
    engine::HeadlessOptions h;
    e_ = engine::make_headless_engine(h);
    const auto dot = mode->number_field.find('.');
    engine::Registry::instance()
        .find(mode->number_field.substr(0, dot))
        ->static_field(mode->number_field.substr(dot + 1))
        ->set(std::to_string(GetParam().level));
    ASSERT_NO_THROW(e_->load_scene_now(mode->scene));
    for (int i = 0; i < 2; ++i) e_->frame(engine::kHeadlessFrame);
    engine::Scene& scene = *e_->scene();
    for (auto* o : scene.find_all_with_tag("Player"))
      if (o->active() && o->get<engine::Rigidbody>()) player_ = o;
    ASSERT_TRUE(player_) << "no active vehicle tagged \"Player\"";
    level_ = scene.find_path("Levels/Lvl" + std::to_string(GetParam().level));
    ASSERT_TRUE(level_) << "no Levels/Lvl" << GetParam().level;
    ASSERT_TRUE(level_->active()) << "the level was not switched on";
    for (auto& s : levels::shapes_under(scene.root(), true)) {
      if (under(s.object, player_)) {
        if (s.active && !s.trigger) vehicle_.push_back(s);
        continue;
      }
      if (s.tag == "Box" && s.object->find_in_parents<engine::Rigidbody>()) continue;  // loads
      // Inactive objects count only where they are this level's (bays that open later).
      if (s.active || under(s.object, level_)) world_.push_back(s);
    }
    ASSERT_FALSE(vehicle_.empty()) << "the vehicle has no solid collider";
  }

  // Does a horizontal ray from `from` meet the level's edge in every direction?
  std::string outside_edge(glm::vec3 from) const {
    std::string missing;
    const glm::vec3 dirs[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    const char* names[4] = {"+x", "-x", "+z", "-z"};
    for (int i = 0; i < 4; ++i) {
      bool hit = false;
      for (float y : {from.y, 0.1f})
        for (auto& s : world_)
          if (s.active && edge(s) && levels::ray_hit(s, {from.x, y, from.z}, dirs[i]) >= 0)
            hit = true;
      if (!hit) missing += std::string(missing.empty() ? "" : ", ") + names[i];
    }
    return missing;
  }

  std::unique_ptr<engine::Engine> e_;
  engine::GameObject* player_ = nullptr;
  engine::GameObject* level_ = nullptr;
  std::vector<Shape> vehicle_, world_;
};

TEST_P(LevelChecks, StartIsClearAndOnTheGround) {
  for (auto& body : vehicle_) {
    for (auto& s : world_) {
      if (!s.active) continue;
      // A floor sensor that only catches loads does not touch the vehicle.
      if (s.floor_sensor && s.trigger && s.tag != "Box") continue;
      EXPECT_FALSE(levels::overlap(body, s, 0.02f)) << body.path << " starts inside " << s.path;
    }
  }
  // The body's corners and middle stand over ground within a wheel's reach.
  const Shape& body = vehicle_.front();
  const float bottom = body.bottom();
  for (glm::vec3 at : {glm::vec3(0), glm::vec3(1, 0, 1), glm::vec3(-1, 0, 1), glm::vec3(1, 0, -1),
                       glm::vec3(-1, 0, -1)}) {
    const glm::vec3 p = body.centre + body.rotation * (at * body.half * 0.9f);
    float drop = 1e9f;
    for (auto& s : world_)
      if (s.active && !s.trigger) {
        const float d = levels::ray_hit(s, {p.x, bottom + 0.05f, p.z}, {0, -1, 0});
        if (d >= 0) drop = std::min(drop, d);
      }
    EXPECT_LT(drop, 1.2f) << "no ground within 1.2 m under the vehicle's " << at.x << "," << at.z
                          << " corner at (" << p.x << ", " << p.z << ")";
  }
  EXPECT_EQ(outside_edge(body.centre), "") << "the start is not fenced in on these sides";
}

TEST_P(LevelChecks, NothingToReachOrAvoidIsBuried) {
  int goals = 0;
  for (auto& a : world_) {
    if (!counts(a) || !under(a.object, level_)) continue;
    if (a.tag == "Finish") ++goals;
    for (auto& b : world_) {
      if (&a == &b || b.trigger || !b.active || under(b.object, a.object)) continue;
      EXPECT_FALSE(buried(a, b)) << a.path << " is sunk into " << b.path;
    }
    if (a.tag == "Finish") {
      EXPECT_EQ(outside_edge(a.centre), "") << a.path << " is not fenced in on these sides";
    }
  }
  EXPECT_GE(goals, 1) << "the level has no goal";
}

// The vehicle stands where the level file's start line puts it, facing its way.
TEST_P(LevelChecks, StartsOnTheLevelsStartLine) {
  const engine::GameObject* start = level_->child("Start");
  ASSERT_TRUE(start) << "the level file has no start line";
  const glm::vec3 at = start->position(), v = player_->position();
  EXPECT_NEAR(v.x, at.x, 0.05f);
  EXPECT_NEAR(v.z, at.z, 0.05f);
  EXPECT_GT(glm::dot(player_->forward(), start->forward()), std::cos(glm::radians(1.0f)));
}

// A truck starts down the middle of its road, pointing along it.
TEST_P(LevelChecks, ACargoStartAgreesWithItsRoad) {
  if (GetParam().mode != "cargo") GTEST_SKIP() << "no road";
  const engine::GameObject* road = level_->child("Road");
  ASSERT_TRUE(road);
  const glm::vec3 along = road->forward(), across = glm::cross(glm::vec3(0, 1, 0), along);
  const glm::vec3 off = player_->position() - road->position();
  EXPECT_NEAR(glm::dot(off, across), 0.0f, 0.05f) << "off the road's middle";
  EXPECT_GT(glm::dot(player_->forward(), along), std::cos(glm::radians(0.5f)))
      << "not pointing along the road";
}

// A theme that asks for reversing ("reverse", "back in") has a bay that counts only
// backed in.
TEST_P(LevelChecks, AReverseThemeEndsBackedIn) {
  std::ifstream in(
      fs::path(engine::default_content_dir()) / "levels" / GetParam().mode /
      ((GetParam().level < 10 ? "0" : "") + std::to_string(GetParam().level) + ".level"));
  std::string line, theme;
  while (std::getline(in, line))
    if (line.rfind("theme:", 0) == 0) theme = line;
  ASSERT_FALSE(theme.empty());
  const bool asks =
      theme.find("reverse") != std::string::npos || theme.find("back in") != std::string::npos;
  if (!asks) GTEST_SKIP() << "the theme asks for no reversing";
  bool backed = false;
  e_->scene()->visit([&](engine::GameObject& o) {
    if (!under(&o, level_)) return;
    if (const auto* spot = o.get<engine::ParkingSpot>()) backed = backed || spot->way < 0;
  });
  EXPECT_TRUE(backed) << "\"" << theme << "\" but no bay asks to be backed into (way=back)";
}

std::string case_name(const testing::TestParamInfo<LevelCase>& info) {
  return info.param.mode + std::to_string(info.param.level);
}

INSTANTIATE_TEST_SUITE_P(EveryLevelFile, LevelChecks, testing::ValuesIn(level_files()), case_name);

}  // namespace
