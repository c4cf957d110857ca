// Level files: what the pieces build, and a clear file:line message for every fault.
#include "platform/levels/level_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"

namespace {

const engine::Json* child(const engine::Json& list, const std::string& name) {
  for (auto& o : list)
    if (o.value("name", "") == name) return &o;
  return nullptr;
}

TEST(LevelFiles, FileNamesPadLevelNumbers) {
  EXPECT_EQ(levels::level_file("parking/7"), "levels/parking/07.level");
  EXPECT_EQ(levels::level_file("cargo/41"), "levels/cargo/41.level");
  EXPECT_EQ(levels::level_file("driving/town"), "levels/driving/town.level");
}

TEST(LevelFiles, BayChainOpensOneBayAtATime) {
  const auto built = levels::build_level(
      "theme: chain\nnextbay 0 0 next=Bay2\nnextbay 0 10 90 next=Goal\ngoal 5 20 180\n", "t.level",
      "Levels/Lvl3");
  const auto& objs = built.objects;
  ASSERT_TRUE(child(objs, "Bay1") && child(objs, "Bay2") && child(objs, "Goal"));
  EXPECT_FALSE(child(objs, "Bay1")->contains("active"));
  EXPECT_EQ((*child(objs, "Bay2"))["active"], false);
  EXPECT_EQ((*child(objs, "Goal"))["active"], false);
  EXPECT_EQ((*child(objs, "Goal"))["tag"], "Finish");
  const auto& comps = (*child(objs, "Bay1"))["components"];
  const auto it = std::find_if(comps.begin(), comps.end(),
                               [](const auto& c) { return c["type"] == "NextParking"; });
  ASSERT_NE(it, comps.end());
  const auto& link = *it;
  EXPECT_EQ(link["Currentparking"], "Levels/Lvl3/Bay1");
  EXPECT_EQ(link["Nextparking"], "Levels/Lvl3/Bay2");
  EXPECT_EQ(link["info"], "UI/BayInfo");
  // The kerbs stay when a bay closes: they are not children of the bay's volume.
  ASSERT_TRUE(child(objs, "Bay1Kerbs"));
  EXPECT_EQ((*child(objs, "Bay1Kerbs"))["children"].size(), 3u);
  EXPECT_TRUE(built.materials.contains("nextbay") && built.materials.contains("goal"));
}

// The goal's volume covers the whole bay, from the volume object at the bay's far
// end, and starts switched off: its ParkingSpot turns it on once the vehicle is
// parked in the lines (the spot is the bay, on the ground, the way it is given).
TEST(LevelFiles, GoalVolumeCoversItsBayAndWaitsForParking) {
  const auto built =
      levels::build_level("theme: t\ngoal 10 20 90 w=3 l=6 way=back\n", "t.level", "L");
  const auto& goal = *child(built.objects, "Goal");
  const float x = goal["position"][0], z = goal["position"][2];
  const auto& volume = goal["components"][0];
  EXPECT_EQ(volume["type"], "Collider");
  EXPECT_EQ(volume["trigger"], true);
  EXPECT_EQ(volume["enabled"], false);
  EXPECT_NEAR(z, 20.0f, 1e-4);  // centred across the bay
  // In the volume's frame (turned 90°: its z is the world's x) the bay runs from
  // the open end at x = 7 to the back stop at x = 13.
  const float mid = x + float(volume["center"][2]);
  EXPECT_NEAR(mid - float(volume["size"][2]) / 2, 7.0f, 1e-4);
  EXPECT_NEAR(mid + float(volume["size"][2]) / 2, 13.0f, 1e-4);
  EXPECT_NEAR(float(volume["size"][0]), 3.0f, 1e-4);
  const auto& spot = goal["components"][1];
  EXPECT_EQ(spot["type"], "ParkingSpot");
  EXPECT_EQ(spot["w"], 3.0);
  EXPECT_EQ(spot["l"], 6.0);
  EXPECT_EQ(spot["way"], -1);
  EXPECT_NEAR(float(spot["center"][2]), float(volume["center"][2]), 1e-4);
  EXPECT_EQ(goal["components"][2]["type"], "BayLines");
}

struct BadLevel {
  const char* text;
  const char* message;
};

class LevelErrors : public testing::TestWithParam<BadLevel> {};

TEST_P(LevelErrors, OneMessageNamingTheLine) {
  try {
    levels::build_level(GetParam().text, "lvl.level", "L");
    FAIL() << "accepted: " << GetParam().text;
  } catch (const engine::SceneError& e) {
    // "…" ends a message whose tail is a list that grows with the piece library.
    std::string want = GetParam().message;
    const auto dots = want.find("…");
    if (dots != std::string::npos) want.erase(dots);
    const std::string got = e.what();
    EXPECT_EQ(dots == std::string::npos ? got : got.substr(0, want.size()), want) << got;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LevelErrors,
    testing::Values(
        BadLevel{"cone 1 2\n", "lvl.level:1: a level needs a \"theme:\" line saying what it asks"},
        BadLevel{"theme: t\n\nbox 1 2\n", "lvl.level:3: unknown piece \"box\" (barrel, bay, …"},
        BadLevel{"theme: t\ncone 1 two\n", "lvl.level:2: cone: z must be a number, found \"two\""},
        BadLevel{"theme: t\ncone 1\n", "lvl.level:2: cone: needs \"z\" (x z y name)"},
        BadLevel{"theme: t\ncone 1 2 3\n",
                 "lvl.level:2: cone: takes at most 2 plain values (x z y name), found 3"},
        BadLevel{"theme: t\ncone 1 2 colour=red\n",
                 "lvl.level:2: cone: unknown option \"colour\" (x z y name)"},
        BadLevel{"theme: t\ncone 1 2 name=A\ncone 3 4 name=A\n",
                 "lvl.level:3: cone: name \"A\" is already used in this level"},
        BadLevel{"theme: t\nnextbay 0 0 next=Bay9\n",
                 "lvl.level:2: nextbay: next=Bay9: no bay or goal of that name in this level"},
        BadLevel{"theme: t\nnextbay 0 0\n",
                 "lvl.level:2: nextbay: needs next= (the bay or the goal that follows)"},
        BadLevel{"theme: t\ngoal 0 0 way=sideways\n",
                 "lvl.level:2: goal: way must be either, forward or back, found \"sideways\""},
        BadLevel{"theme: t\ngoal 0 0\ngoal 5 5\n",
                 "lvl.level:3: goal: a second goal needs a name="},
        BadLevel{"theme: t\nkerb 1 1 1 1\n", "lvl.level:2: kerb: the two ends are the same point"},
        BadLevel{"theme: t\nbay 0 0 w=0\n", "lvl.level:2: bay: w must be greater than 0"},
        BadLevel{"theme: t\ncone 0 0\npar: 3\n",
                 "lvl.level:3: header line \"par:\" after the pieces"},
        BadLevel{"theme: t\nstart: 0 0\n", "lvl.level:2: unknown header \"start\" (theme, par)"},
        BadLevel{"theme: t\npar: soon\n",
                 "lvl.level:2: par must be a number of seconds greater than 0"}));

// A scene includes its levels; the pieces' materials fill in what the scene lacks.
TEST(LevelFiles, SceneIncludesItsLevels) {
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/levels_content";
  auto e = engine::make_headless_engine(h);
  ASSERT_NO_THROW(e->load_scene_now(0));
  engine::Scene& s = *e->scene();
  EXPECT_TRUE(s.find_path("Levels/Lvl1/Goal"));
  EXPECT_TRUE(s.find_path("Levels/Lvl1/Cones1/Cone3"));
  EXPECT_TRUE(s.find_path("Levels/Lvl1/Yard1/North"));
  EXPECT_TRUE(s.find_path("Levels/Lvl2/Hazards/Cone"));
  ASSERT_TRUE(s.material("goal"));
  EXPECT_EQ(s.material("cone")->color, glm::vec4(0, 0, 1, 1)) << "the scene's own cone colour";
}

TEST(LevelFiles, BadLevelFileNamesSceneObjectFileAndLine) {
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/levels_content";
  auto e = engine::make_headless_engine(h);
  try {
    e->load_scene_now(1);
    FAIL() << "a level with a bad line loaded";
  } catch (const engine::SceneError& err) {
    EXPECT_EQ(std::string(err.what()),
              "broken.json: Levels/Lvl1: levels/yard/broken.level:3: cone: z must be a number, "
              "found \"x\"");
  }
}

}  // namespace
