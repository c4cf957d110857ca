// Engine mechanics: lifecycle, routines, scene loads, what survives them.
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixture_components.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"

namespace {

using engine::Engine;

// Drives a headless engine over small fixture scenes and judges it mostly by its log: probe
// components write a line at each lifecycle step and routine step, and the tests compare those
// lines in order or count them. Time moves only when a test calls frames(), so waits are checked
// to the exact frame. Each test makes its own engine and loads a scene before it looks up any
// object.
std::unique_ptr<Engine> make_engine() {
  // Statics belong to the process-wide registry and not to an engine, so they are reset before
  // each new one is made.
  engine::Registry::instance().reset_statics();
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/content";
  return engine::make_headless_engine(h);
}

void frames(Engine& e, int n) {
  // Each frame is a fixed step of 1/60 s, so 60 of them make one second at time scale 1.
  for (int i = 0; i < n; ++i) e.frame(engine::kHeadlessFrame);
}

// The log lines of one probe, in order, from `from` on.
std::vector<std::string> said(Engine& e, const std::string& label, std::size_t from = 0) {
  std::vector<std::string> out;
  const auto& lines = e.log().lines();
  // A match at position 0 only, so a label inside another line does not count. With the label
  // "controller", the line "controller: awake" gives "awake".
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].rfind(label + ": ", 0) == 0) out.push_back(lines[i].substr(label.size() + 2));
  return out;
}

int count(Engine& e, const std::string& line) {
  const auto& l = e.log().lines();
  // Compares whole lines over the entire log, so the result is a total since the engine was made,
  // across scene loads.
  return static_cast<int>(std::count(l.begin(), l.end(), line));
}

fixture::Probe& controller(Engine& e) {
  // Looked up anew on each call, so it gives the current scene's object. A scene with a Controller
  // must be loaded, as nothing here checks for null.
  return *e.scene()->find_path("Controller")->get<fixture::Probe>();
}

TEST(Lifecycle, CreationEnableStartUpdateThenDisable) {
  auto e = make_engine();
  e->load_scene_now("First");
  // No frame has run yet: the load itself creates and enables, while start is left to the first
  // frame.
  EXPECT_EQ(said(*e, "controller"), (std::vector<std::string>{"awake", "enable"}));
  EXPECT_TRUE(said(*e, "hidden").empty()) << "an inactive object is not created";
  frames(*e, 2);
  EXPECT_EQ(said(*e, "controller"),
            (std::vector<std::string>{"awake", "enable", "start", "first update"}));

  // Activation creates and enables at once; start waits for the next frame.
  e->scene()->find_path("Hidden")->set_active(true);
  EXPECT_EQ(said(*e, "hidden"), (std::vector<std::string>{"awake", "enable"}));
  frames(*e, 1);
  EXPECT_EQ(said(*e, "hidden"),
            (std::vector<std::string>{"awake", "enable", "start", "first update"}));

  // Deactivate and activate again: disable, then enable without a second creation or start.
  e->scene()->find_path("Hidden")->set_active(false);
  e->scene()->find_path("Hidden")->set_active(true);
  frames(*e, 1);
  EXPECT_EQ(said(*e, "hidden"), (std::vector<std::string>{"awake", "enable", "start",
                                                          "first update", "disable", "enable"}));

  // Unloading disables what is live.
  const std::size_t mark = e->log().lines().size();
  // Lines before the mark are passed over, so the lists below hold only what the load caused.
  // Hidden was active again by now, so it gets its disable too.
  e->load_scene_now("Second");
  EXPECT_EQ(said(*e, "controller", mark), (std::vector<std::string>{"disable"}));
  EXPECT_EQ(said(*e, "hidden", mark), (std::vector<std::string>{"disable"}));
  EXPECT_EQ(said(*e, "second", mark), (std::vector<std::string>{"awake", "enable"}));
}

TEST(Lifecycle, ParentDeactivationReachesChildren) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  auto* panel = e->scene()->find_path("UI/Panel");
  auto* button = e->scene()->find_path("UI/Panel/PressButton");
  panel->set_active(false);
  // The object's own flag is untouched by its parent; active() also takes the parents into
  // account, which is why the button comes back without being set itself.
  EXPECT_TRUE(button->active_self());
  EXPECT_FALSE(button->active());
  panel->set_active(true);
  EXPECT_TRUE(button->active());
}

TEST(Routines, FirstStepRunsInsideTheStartingCall) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  controller(*e).Begin();
  // No frame has run since Begin(), so step 1 can only come from the call itself.
  EXPECT_EQ(count(*e, "controller: step 1"), 1);
  EXPECT_EQ(count(*e, "controller: step 2"), 0);
}

TEST(Routines, WaitsCountScaledTimeAndStandStillAtScaleZero) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  controller(*e).Begin();
  frames(*e, 59);  // 0.983 s
  EXPECT_EQ(count(*e, "controller: step 2"), 0);
  e->time().set_scale(0.0f);
  frames(*e, 600);
  EXPECT_EQ(count(*e, "controller: step 2"), 0) << "no wait ends at time scale 0";
  e->time().set_scale(1.0f);
  // The 59 frames before the pause still count: this one is the 60th and completes the 1 s wait.
  frames(*e, 1);
  EXPECT_EQ(count(*e, "controller: step 2"), 1);
  // Half speed: the 0.5 s wait takes a real second.
  e->time().set_scale(0.5f);
  // At half speed a frame adds 1/120 s, so 58 frames give 0.483 s and two more reach 0.5 s.
  frames(*e, 58);
  EXPECT_EQ(count(*e, "controller: step 3"), 0);
  frames(*e, 2);
  EXPECT_EQ(count(*e, "controller: step 3"), 1);
}

TEST(Routines, StartedTwiceRunTwice) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  controller(*e).Begin();
  controller(*e).Begin();
  EXPECT_EQ(e->scene()->routines().count(), 2u);
  // The 1 s wait takes 60 frames; one more is run to spare.
  frames(*e, 61);
  EXPECT_EQ(count(*e, "controller: step 2"), 2);
}

TEST(Routines, OneCanBeStoppedByItsId) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  auto& probe = controller(*e);
  const auto first = probe.start_routine("Steps");
  const auto second = probe.start_routine("Steps");
  EXPECT_NE(first, second);
  probe.stop_routine(first);
  EXPECT_FALSE(probe.routine_running(first));
  EXPECT_TRUE(probe.routine_running(second));
  // Both waits together take 1.5 s, or 90 frames, so the second routine has ended by frame 100. A
  // single "step 3" shows that the stopped one never got there.
  frames(*e, 100);
  EXPECT_EQ(count(*e, "controller: step 3"), 1);
  EXPECT_FALSE(probe.routine_running(second)) << "a finished routine is not running";
  probe.stop_routine(second);  // harmless once ended
}

TEST(Routines, EndWhenTheirObjectIsDeactivated) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  controller(*e).Begin();
  e->scene()->find_path("Controller")->set_active(false);
  // The routine is gone as soon as the object is deactivated, without a frame in between.
  EXPECT_EQ(e->scene()->routines().count(), 0u);
  e->scene()->find_path("Controller")->set_active(true);
  frames(*e, 120);
  EXPECT_EQ(count(*e, "controller: step 2"), 0) << "reactivation does not bring it back";
}

TEST(Routines, EndWhenTheSceneIsLoaded) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  controller(*e).Begin();
  e->load_scene_now("First");  // a reload is a load too
  frames(*e, 120);
  // The reloaded scene's controller logs under the same label, but Begin() was not called on it,
  // so a "step 2" could only come from the old routine.
  EXPECT_EQ(count(*e, "controller: step 2"), 0);
}

TEST(Scenes, RequestedLoadRunsAfterTheRestOfTheFrame) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  controller(*e).LoadNext();
  // The request only marks the load: the calling code runs on to its next line, and the old scene
  // stays until the coming frame ends.
  EXPECT_EQ(e->scene()->name(), "First");
  EXPECT_EQ(count(*e, "controller: after load request"), 1);
  frames(*e, 1);
  EXPECT_EQ(e->scene()->name(), "Second");
  // Reload by build index, and load by index.
  e->reload_scene();
  frames(*e, 1);
  EXPECT_EQ(e->scene()->name(), "Second");
  // Index 0 is First in the fixture's build list.
  e->load_scene(0);
  frames(*e, 1);
  EXPECT_EQ(e->scene()->name(), "First");
}

TEST(Scenes, StaticsSettingsAndEngineStateSurviveALoad) {
  auto e = make_engine();
  e->load_scene_now("First");
  fixture::Probe::presses = 5;
  e->settings().set("Music", 1);
  e->time().set_scale(0.25f);
  e->audio().set_master_volume(0.0f);
  e->device().set_sleep_timeout(engine::SleepTimeout::never);
  e->ads().show_top_right();
  // All the values above are set before this load and read after it from the same engine, with no
  // frame run between.
  e->load_scene_now("Second");
  EXPECT_EQ(fixture::Probe::presses, 5);
  EXPECT_EQ(e->settings().get("Music"), 1);
  EXPECT_FLOAT_EQ(e->time().scale(), 0.25f);
  EXPECT_FLOAT_EQ(e->audio().master_volume(), 0.0f);
  EXPECT_EQ(e->device().sleep_timeout(), engine::SleepTimeout::never);
  EXPECT_TRUE(e->ads().top_right_shown());
}

TEST(Scenes, EachLoadBuildsAFreshScene) {
  auto e = make_engine();
  e->load_scene_now("First");
  frames(*e, 1);
  e->scene()->find_path("Hidden")->set_active(true);
  e->load_scene_now("First");
  // The path is looked up again because the load replaced the object that was activated.
  EXPECT_FALSE(e->scene()->find_path("Hidden")->active()) << "not the state left by the last visit";
}

TEST(Transform, ChildrenFollowTheirParent) {
  auto e = make_engine();
  e->load_scene_now("Second");
  auto& parent = e->scene()->add_object("P");
  auto& child = parent.add_child("C");
  child.set_local_position({0, 0, 2});
  parent.set_position({10, 0, 0});
  parent.set_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  // A quarter turn about y takes the child's offset (0, 0, 2) to (2, 0, 0); added to the parent's
  // x of 10, that gives 12.
  EXPECT_NEAR(child.position().x, 12.0f, 1e-4);
  EXPECT_NEAR(child.position().z, 0.0f, 1e-4);
  child.set_position({0, 0, 0});
  // set_position takes world coordinates, so the child lands on the origin although its parent
  // stands at x = 10 and is turned.
  EXPECT_NEAR(glm::length(child.position()), 0.0f, 1e-4);
  // rotate_around keeps the distance to the centre and turns the facing with it.
  auto& orbiter = e->scene()->add_object("O");
  orbiter.set_position({5, 0, 0});
  orbiter.look_at({0, 0, 0});
  orbiter.rotate_around({0, 0, 0}, {0, 1, 0}, 90.0f);
  EXPECT_NEAR(glm::length(orbiter.position()), 5.0f, 1e-4);
  // The direction from the orbiter to the centre is minus its normalized position; a dot product
  // of 1 with forward means it still looks straight at the centre after the turn.
  EXPECT_NEAR(glm::dot(orbiter.forward(), -glm::normalize(orbiter.position())), 1.0f, 1e-4);
}

}  // namespace
