// The components a frame runs: exactly the live ones, in scene order, however the
// activation and enable changes that made them live came about.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"

namespace {

std::vector<std::string> ran;

struct Recorder : engine::Component {
  explicit Recorder(std::string label) : label(std::move(label)) {}
  void update(float) override {
    ran.push_back(label);
    if (on_update) on_update();
  }
  std::string label;
  std::function<void()> on_update;
};

class LiveList : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::HeadlessOptions h;
    h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/content";
    e_ = engine::make_headless_engine(h);
    e_->load_scene_now("First");
    // a { a1, a2 }, b, c (inactive) { c1 }
    auto& scene = *e_->scene();
    a = &object(scene.root(), "a");
    a1 = &object(*a, "a1");
    a2 = &object(*a, "a2");
    b = &object(scene.root(), "b");
    c = &object(scene.root(), "c");
    c->set_active(false);
    c1 = &object(*c, "c1");
  }
  engine::GameObject& object(engine::GameObject& parent, const std::string& name) {
    auto& o = parent.add_child(name);
    o.add<Recorder>(name);
    return o;
  }
  std::vector<std::string> frame() {
    ran.clear();
    e_->frame(engine::kHeadlessFrame);
    return ran;
  }
  using Names = std::vector<std::string>;

  std::unique_ptr<engine::Engine> e_;
  engine::GameObject *a, *a1, *a2, *b, *c, *c1;
};

TEST_F(LiveList, FollowsActivationAndEnableChangesInSceneOrder) {
  frame();  // start
  EXPECT_EQ(frame(), (Names{"a", "a1", "a2", "b"}));

  a1->set_active(false);
  c->set_active(true);
  EXPECT_EQ(frame(), (Names{"a", "a2", "b", "c", "c1"}));

  // Back in its place in the scene, not at the end of the list.
  a1->set_active(true);
  a->get<Recorder>()->set_enabled(false);
  frame();  // a1 starts
  EXPECT_EQ(frame(), (Names{"a1", "a2", "b", "c", "c1"}));

  a->get<Recorder>()->set_enabled(true);
  a->set_active(false);  // the whole subtree goes
  EXPECT_EQ(frame(), (Names{"b", "c", "c1"}));
}

TEST_F(LiveList, ChangesDuringAFrameCountFromTheRightMoment) {
  frame();
  // Switched off by an earlier update: skipped in the same frame. Switched on, or
  // added: runs from the next frame (after its start).
  b->get<Recorder>()->on_update = [&] {
    a->get<Recorder>()->on_update = nullptr;
    c->set_active(true);
    b->get<Recorder>()->on_update = nullptr;
  };
  a->get<Recorder>()->on_update = [&] { a2->set_active(false); };
  EXPECT_EQ(frame(), (Names{"a", "a1", "b"}));
  frame();  // c and c1 start
  EXPECT_EQ(frame(), (Names{"a", "a1", "b", "c", "c1"}));
}

TEST_F(LiveList, ActiveInTheSceneFollowsEveryParent) {
  auto& deep = c1->add_child("deep");  // added under an inactive parent
  EXPECT_FALSE(deep.active());
  c->set_active(true);
  EXPECT_TRUE(deep.active());
  c1->set_active(false);
  c->set_active(false);
  c->set_active(true);  // its own parent still holds it off
  EXPECT_FALSE(deep.active());
  c1->set_active(true);
  EXPECT_TRUE(deep.active());
  EXPECT_TRUE(deep.active_self());
}

TEST_F(LiveList, VersionMovesOnlyWithLiveChanges) {
  frame();
  const auto v = e_->scene()->live_version();
  frame();
  a->set_position({1, 2, 3});
  EXPECT_EQ(e_->scene()->live_version(), v) << "frames and moves change nothing live";
  c1->set_active(false);  // under an inactive parent: nothing becomes live or not
  EXPECT_EQ(e_->scene()->live_version(), v);
  b->set_active(false);
  EXPECT_GT(e_->scene()->live_version(), v);
}

}  // namespace
