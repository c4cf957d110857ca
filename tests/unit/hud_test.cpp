// The HUD's live pieces: the goal arrow, the speed and gear reading, the grid ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "platform/render/render_components.h"
#include "platform/ui/goal_arrow.h"
#include "platform/ui/hit_feedback.h"
#include "platform/ui/speedometer.h"
#include "platform/ui/ui.h"
#include "scene_text_fixture.h"

namespace {

// Builds small scenes from JSON text and drives the HUD components by hand, calling their view,
// update or collision methods and reading back the result. A test builds its own scene and reaches
// the settings, audio and clock through the fixture's eng_. Time is handed in, as a step or as a
// moment on the clock, so speeds and fades are checked without waiting.
constexpr float kPi = 3.14159265f;

class Hud : public SceneTextTest {};

// A car at the origin facing +z with a camera behind it; a goal ahead and to the
// right, one further off to the left, a bay (found by its component) behind.
constexpr const char* kYard = R"({"objects": [
  {"name": "Car", "components": [{"type": "Panel"}], "children": [
    {"name": "Cam", "position": [0, 3, -8], "components": [{"type": "Camera", "fov": 60}]}
  ]},
  {"name": "Near", "tag": "Finish", "position": [10, 0, 10]},
  {"name": "Far", "tag": "Finish", "position": [-40, 0, 5]},
  {"name": "Bay", "active": false, "position": [0, 0, -12], "components": [{"type": "Probe", "label": "bay"}]},
  {"name": "Guide", "components": [{"type": "GoalArrow", "from": "Car", "toward_type": "Probe"}]}
]})";

// Near is sqrt(200), about 14.1, from the car, Far about 40.3 and Bay 12. Bay is closest but
// starts inactive, so the first answer is Near only if inactive goals are skipped.
TEST_F(Hud, TheArrowTurnsTowardTheNearestActiveGoal) {
  auto scene = build(kYard);
  auto& arrow = *scene->find_path("Guide")->get<engine::GoalArrow>();
  engine::GoalArrow::View v = arrow.view(1280, 720);
  ASSERT_TRUE(v.target);
  EXPECT_EQ(arrow.target()->name(), "Near");
  // Near lies 10 to the side and 10 ahead, so the angle from the car's +z heading is atan2(10,
  // 10), a quarter of pi.
  EXPECT_NEAR(v.bearing, kPi / 4, 1e-4) << "ahead and to the right: a quarter turn clockwise";
  EXPECT_NEAR(v.distance, std::sqrt(200.0f), 1e-3);
  EXPECT_TRUE(v.on_screen) << "in front of the camera";
  EXPECT_GT(v.screen.x, 640.0f) << "right of the picture's middle";

  scene->find_path("Near")->set_active(false);
  scene->find_path("Bay")->set_active(true);
  v = arrow.view(1280, 720);
  EXPECT_EQ(arrow.target()->name(), "Bay") << "a bay found by its component, nearer than Far";
  // Straight behind may come out as +pi or -pi, both the same direction, hence the absolute value.
  EXPECT_NEAR(std::abs(v.bearing), kPi, 1e-4) << "straight behind";
  EXPECT_FALSE(v.on_screen) << "behind the camera there is no marker";

  scene->find_path("Bay")->set_active(false);
  scene->find_path("Far")->set_active(false);
  EXPECT_FALSE(arrow.view(1280, 720).target) << "no active goal, no arrow";
}

// Seen from straight above, the picture's up is the vehicle's forward: a bay 11 m
// behind points down, one to the right points right, whichever way the car faces.
TEST_F(Hud, FromStraightAboveTheArrowPointsWhereTheGoalIsInThePicture) {
  auto scene = build(R"({"objects": [
    {"name": "Car", "rotation": [0, 0, 0], "children": [
      {"name": "Cam", "position": [0, 26, 0], "components": [{"type": "Camera", "fov": 60}]}
    ]},
    {"name": "Bay", "position": [0, 0, -11], "components": [{"type": "Probe", "label": "bay"}]},
    {"name": "Guide", "components": [{"type": "GoalArrow", "from": "Car", "toward_type": "Probe"}]}
  ]})");
  auto& arrow = *scene->find_path("Guide")->get<engine::GoalArrow>();
  engine::GameObject& car = *scene->find_path("Car");
  engine::GameObject& cam = *scene->find_path("Car/Cam");
  engine::GameObject& bay = *scene->find_path("Bay");
  struct Case {
    float car_heading;  // degrees
    glm::vec3 bay;      // where the bay is, in the car's own terms (x right, z ahead)
    float bearing;      // what the arrow shows, degrees clockwise from up
  } cases[] = {{0, {0, 0, -11}, 180},  {0, {0, 0, 11}, 0},      {0, {8, 0, 0}, 90},
               {90, {0, 0, -11}, 180}, {-135, {-6, 0, 6}, -45}, {30, {5, 0, 0}, 90}};
  for (const Case& c : cases) {
    const glm::quat yaw = glm::angleAxis(glm::radians(c.car_heading), glm::vec3(0, 1, 0));
    car.set_rotation(yaw);
    // Straight down, the car's forward at the top (as the chase camera's top view).
    cam.set_rotation(yaw * glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    bay.set_position(yaw * c.bay);
    const engine::GoalArrow::View v = arrow.view(1280, 720);
    float got = glm::degrees(v.bearing);
    if (c.bearing == 180 && got < 0) got += 360;
    EXPECT_NEAR(got, c.bearing, 0.5f) << "car heading " << c.car_heading;
    EXPECT_NEAR(v.distance, glm::length(c.bay), 1e-3f);
    EXPECT_TRUE(v.on_screen) << "a bay this near is in the picture from 26 m up";
  }
}

// A course laid as a road: the arrow points a little way on along it and counts
// the metres left along it, not straight across the grass to the finish.
TEST_F(Hud, OnACourseTheArrowFollowsTheRoadToTheFinish) {
  // A hairpin: 30 m north, 20 m east, 30 m back south to the finish, and the road
  // runs on 10 m past it.
  auto scene = build(R"({"objects": [
    {"name": "Truck", "children": [
      {"name": "Cam", "position": [0, 3, -8], "components": [{"type": "Camera", "fov": 60}]}
    ]},
    {"name": "Course", "children": [
      {"name": "P1", "position": [0, 0, 0], "components": [{"type": "CoursePoint", "order": 0}]},
      {"name": "P3", "position": [20, 0, 30], "components": [{"type": "CoursePoint", "order": 2}]},
      {"name": "P2", "position": [0, 0, 30], "components": [{"type": "CoursePoint", "order": 1}]},
      {"name": "P4", "position": [20, 0, -30], "components": [{"type": "CoursePoint", "order": 3}]}
    ]},
    {"name": "Finish", "tag": "Finish", "position": [20, 0, 0]},
    {"name": "Guide", "components": [{"type": "GoalArrow", "from": "Truck", "look_along": 10}]}
  ]})");
  auto& arrow = *scene->find_path("Guide")->get<engine::GoalArrow>();
  engine::GameObject& truck = *scene->find_path("Truck");
  struct Case {
    glm::vec3 at;
    float distance;  // left along the road
    glm::vec3 aim;   // 10 m on along it
  } cases[] = {
      {{0, 0, 0}, 80, {0, 0, 10}},     // at the start, facing up the first leg
      {{1, 0, 25}, 55, {5, 0, 30}},    // near the corner, a little off the middle
      {{10, 0, 30}, 40, {20, 0, 30}},  // across the top
      {{20, 0, 20}, 20, {20, 0, 10}},  // coming back down
      {{20, 0, 4}, 4, {20, 0, 0}},     // the aim stops at the finish
      // Near the finish, or on past it along the road (backing into a dock from
      // beyond it), the way is straight there, not to the road's end.
      {{14, 0, 2}, 6.32f, {20, 0, 0}},
      {{20, 0, -20}, 20, {20, 0, 0}},
  };
  for (const Case& c : cases) {
    truck.set_position(c.at);
    const engine::GoalArrow::View v = arrow.view(1280, 720);
    EXPECT_NEAR(v.distance, c.distance, 0.05f) << "at " << c.at.x << ", " << c.at.z;
    EXPECT_NEAR(v.aim.x, c.aim.x, 0.05f) << "at " << c.at.x << ", " << c.at.z;
    EXPECT_NEAR(v.aim.z, c.aim.z, 0.05f) << "at " << c.at.x << ", " << c.at.z;
  }
  // Coming back down (facing +z, the truck's own heading), the finish is behind
  // the truck along the road but the arrow says so, not "ahead across the grass".
  truck.set_position({20, 0, 20});
  EXPECT_NEAR(std::abs(arrow.view(1280, 720).bearing), kPi, 1e-3f);
  // At the start the finish is 20 m off to the right across the grass; the arrow
  // points up the road instead.
  truck.set_position({0, 0, 0});
  EXPECT_NEAR(arrow.view(1280, 720).bearing, 0.0f, 1e-3f);

  // Without a course it is the straight line again.
  scene->find_path("Course")->set_active(false);
  const engine::GoalArrow::View v = arrow.view(1280, 720);
  EXPECT_NEAR(v.distance, 20.0f, 1e-3f);
  EXPECT_NEAR(v.bearing, kPi / 2, 1e-3f);
}

TEST_F(Hud, SpeedAndGearFollowTheVehicleAndHoldWhilePaused) {
  auto scene = build(R"({"objects": [
    {"name": "Car"},
    {"name": "Gear", "components": [{"type": "Text", "text": "?"}]},
    {"name": "Reading", "components": [{"type": "Speedometer", "vehicle": "Car", "gear": "Gear"}]}
  ]})");
  auto& meter = *scene->find_path("Reading")->get<engine::Speedometer>();
  auto& gear = *scene->find_path("Gear")->get<engine::Text>();
  engine::GameObject& car = *scene->find_path("Car");
  const float dt = 1.0f / 60.0f;
  auto drive = [&](float metres_a_second, int frames) {
    for (int i = 0; i < frames; ++i) {
      car.set_position(car.position() + glm::vec3(0, 0, metres_a_second * dt));
      meter.update(dt);
    }
  };
  meter.update(dt);
  drive(10.0f, 120);  // 36 km/h forward
  EXPECT_EQ(meter.text, "36 km/h");
  EXPECT_EQ(gear.text, "D");
  drive(0.0f, 0);
  meter.update(0.0f);  // paused: the scene does not move, the reading stays
  EXPECT_EQ(meter.text, "36 km/h");
  drive(-5.0f, 180);  // backing up at 18 km/h
  EXPECT_EQ(meter.text, "18 km/h");
  EXPECT_EQ(gear.text, "R");
  drive(0.0f, 120);
  EXPECT_EQ(meter.text, "0 km/h");
  EXPECT_EQ(gear.text, "R") << "standing still keeps the last gear";

  // Put somewhere else in one frame (a level's start pose): no speed at all.
  car.set_position(car.position() + glm::vec3(12, 0, 9));
  meter.update(dt);
  drive(0.0f, 5);
  EXPECT_EQ(meter.text, "0 km/h") << "a placement is not a drive";
  drive(25.0f, 120);  // the quickest car's top speed still reads
  EXPECT_EQ(meter.text, "90 km/h");
}

TEST_F(Hud, ATickShowsOnlyWhileItsLevelIsStoredAsDone) {
  auto scene = build(R"({"objects": [
    {"name": "done12", "components": [{"type": "ProgressMark", "key": "level12"}]}
  ]})");
  // The mark is fetched once and asked again after each change, so shown() has to follow the
  // stored value rather than one remembered from the build.
  auto& mark = *scene->find_path("done12")->get<engine::ProgressMark>();
  EXPECT_FALSE(mark.shown()) << "an absent key reads 0";
  eng_->settings().set("level12", 2);
  EXPECT_FALSE(mark.shown()) << "only exactly 1 opens the next level, so only 1 is done";
  eng_->settings().set("level12", 1);
  EXPECT_TRUE(mark.shown());
}

// The grids and the menu read a level's best from the records, not a settings key.
TEST_F(Hud, StarsShowTheRecordedBest) {
  auto scene = build(R"({"objects": [
    {"name": "stars12", "components": [{"type": "StarMark", "record": "stars/12"}]},
    {"name": "total", "components": [{"type": "StarTotal", "records": "stars"}]}
  ]})");
  auto& mark = *scene->find_path("stars12")->get<engine::StarMark>();
  auto& total = *scene->find_path("total")->get<engine::StarTotal>();
  EXPECT_EQ(mark.stars(), 0);
  eng_->settings().set("stars12", 3);
  EXPECT_EQ(mark.stars(), 0) << "a settings key is no record";
  eng_->records().set_integer("stars", "12", 2);
  eng_->records().set_integer("stars", "50", 9);  // out of range: counts as three
  eng_->records().set_integer("stars", "51", 3);  // past the last level: not counted
  EXPECT_EQ(mark.stars(), 2);
  EXPECT_EQ(total.sum(), 5);
  EXPECT_THROW(build(R"({"objects": [{"name": "m", "components": [
    {"type": "StarMark", "record": "stars12"}]}]})"),
               engine::SceneError);
}

TEST_F(Hud, AHitFlashesTheHazardShakesTheViewAndSoundsOnceOnlyForHazards) {
  auto scene = build(R"({"materials": {"cone": {"color": "#ff8000"}}, "objects": [
    {"name": "Car", "components": [{"type": "HitFeedback"}]},
    {"name": "Cone", "tag": "Enemy", "components": [{"type": "Renderer", "material": "cone"}]},
    {"name": "Bay", "tag": "Finish", "components": [{"type": "Renderer", "material": "cone"}]},
    {"name": "Panel", "active": false, "components": [{"type": "SoundCue"}]}
  ]})");
  auto& feel = *scene->find_path("Car")->get<engine::HitFeedback>();
  auto& cone = *scene->find_path("Cone")->get<engine::Renderer>();
  // A copy taken before the hit, so the later comparison would notice a flash that wrote to the
  // material.
  const glm::vec4 paint = cone.current_material().color;

  feel.on_trigger_enter(*scene->find_path("Bay"));
  EXPECT_EQ(feel.hits(), 0) << "the goal is no hit";
  EXPECT_TRUE(eng_->audio().pending_cues().empty());

  feel.on_collision_enter(*scene->find_path("Cone"));
  // The list must match exactly: one hit gives one impact, and neither the goal touched earlier
  // nor the inactive Panel's SoundCue adds to it.
  EXPECT_EQ(eng_->audio().take_cues(), (std::vector<std::string>{"impact"}));
  const double hit_at = eng_->time().now();
  EXPECT_GT(cone.flash(hit_at), 0.5f);
  EXPECT_GT(glm::length(feel.shake_offset()), 0.05f);
  EXPECT_EQ(cone.current_material().color, paint) << "the flash is a look: the paint is untouched";
  // The flash is a function of the time passed in, so it can be asked about 0.2 and 0.4 seconds
  // ahead while the engine's clock stays put.
  EXPECT_GT(cone.flash(hit_at + 0.2), 0.0f);
  EXPECT_FLOAT_EQ(cone.flash(hit_at + 0.4), 0.0f) << "over after a third of a second";
  // The shake, by contrast, fades through update: still there after 0.2 seconds, exactly zero
  // after 0.4.
  feel.update(0.2f);
  EXPECT_GT(glm::length(feel.shake_offset()), 0.0f);
  feel.update(0.2f);
  EXPECT_EQ(feel.shake_offset(), glm::vec3(0.0f));

  // A hazard that goes away right after the hit (a scenario's passing object) leaves
  // nothing behind to write to (the sanitizer build would see it).
  feel.on_collision_enter(*scene->find_path("Cone"));
  scene->destroy_now(*scene->find_path("Cone"));
  // The two steps add up to 0.4 seconds, which takes the second hit from mid-effect to past its
  // end with the cone already destroyed.
  feel.update(0.1f);
  feel.update(0.3f);
}

TEST_F(Hud, APanelWithACueChimesEachTimeItComesOn) {
  auto scene = build(R"({"objects": [
    {"name": "BayInfo", "active": false, "components": [{"type": "SoundCue"}, {"type": "Panel"}]}
  ]})");
  scene->activate();
  EXPECT_TRUE(eng_->audio().pending_cues().empty()) << "an inactive panel is silent";
  engine::GameObject& panel = *scene->find_path("BayInfo");
  // Two rounds show that the cue is not spent after its first use. Exactly two chimes also means
  // that switching off makes no sound.
  for (int i = 0; i < 2; ++i) {
    panel.set_active(true);
    panel.set_active(false);
  }
  EXPECT_EQ(eng_->audio().take_cues(), (std::vector<std::string>{"chime", "chime"}));
  scene->unload();
}

}  // namespace
