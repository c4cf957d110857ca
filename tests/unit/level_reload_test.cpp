// The designer's reload on a copy of the game's content: a level file changed on
// disk comes into the running level, the camera keeps its view; a broken one is
// refused with its one-line message while the old level runs on, and the last
// good copy is what a replay builds.
#include "platform/reload/level_reload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"
#include "platform/physics/chase_camera.h"

namespace {

namespace fs = std::filesystem;

class LevelReload : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kerbside_reload_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(dir_);
    fs::copy(engine::default_content_dir(), dir_, fs::copy_options::recursive);
    level_ = dir_ / "levels" / "parking" / "01.level";
    std::ifstream in(level_);
    original_.assign(std::istreambuf_iterator<char>(in), {});
    engine::Registry::instance().reset_statics();
    engine::Registry::instance().find("MainMenu")->static_field("LevelNo")->set("1");
    engine::HeadlessOptions h;
    h.content_dir = dir_.string();
    h.physics = true;
    e_ = engine::make_headless_engine(h);
    e_->load_scene_now("GamePlayParking");
    frames(10);
  }
  void TearDown() override {
    e_.reset();
    fs::remove_all(dir_);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e_->frame(engine::kHeadlessFrame);
  }
  void write_level(const std::string& extra) { std::ofstream(level_) << original_ << extra; }
  engine::GameObject* find(const char* path) { return e_->scene()->find_path(path); }

  fs::path dir_, level_;
  std::string original_;
  std::unique_ptr<engine::Engine> e_;
};

TEST_F(LevelReload, AChangedFileComesInAndTheCameraKeepsItsView) {
  ASSERT_EQ(find("Levels/Lvl1/NewCone"), nullptr);
  auto* chase = e_->scene()->all<engine::ChaseCamera>().at(0);
  chase->SwitchView();
  const bool top = chase->top_view();
  ASSERT_TRUE(top);  // parking has a top view

  write_level("cone 3 -6 name=NewCone\n");
  ASSERT_TRUE(engine::reload_from_disk(*e_));
  frames(2);
  engine::GameObject* cone = find("Levels/Lvl1/NewCone");
  ASSERT_NE(cone, nullptr);
  EXPECT_TRUE(cone->active());
  EXPECT_NEAR(cone->position().x, 3.0f, 1e-4f);
  EXPECT_NEAR(cone->position().z, -6.0f, 1e-4f);
  EXPECT_EQ(e_->scene()->all<engine::ChaseCamera>().at(0)->top_view(), top);
  EXPECT_FALSE(e_->notice().trouble);

  // The high chase view is kept as well.
  chase = e_->scene()->all<engine::ChaseCamera>().at(0);
  chase->NextView();  // top → chase
  chase->NextView();  // → high chase
  ASSERT_EQ(chase->view, engine::ChaseCamera::kHigh);
  write_level("cone 4 -6 name=NewCone\n");
  ASSERT_TRUE(engine::reload_from_disk(*e_));
  frames(2);
  EXPECT_EQ(e_->scene()->all<engine::ChaseCamera>().at(0)->view, engine::ChaseCamera::kHigh);
}

TEST_F(LevelReload, ABrokenFileIsRefusedAndTheOldLevelRunsOn) {
  write_level("cone 3 -6 name=NewCone\n");
  ASSERT_TRUE(engine::reload_from_disk(*e_));
  engine::Scene* before = e_->scene();

  write_level("cone 3 x name=Broken\n");
  EXPECT_FALSE(engine::reload_from_disk(*e_));
  EXPECT_EQ(e_->scene(), before);
  EXPECT_TRUE(e_->notice().trouble);
  EXPECT_NE(e_->notice().text.find("levels/parking/01.level:"), std::string::npos)
      << e_->notice().text;
  EXPECT_NE(e_->notice().text.find("z must be a number"), std::string::npos) << e_->notice().text;
  EXPECT_EQ(e_->notice().text.find('\n'), std::string::npos);
  frames(30);  // the level plays on
  EXPECT_NE(find("Levels/Lvl1/NewCone"), nullptr);

  // A replay builds the last copy that loaded, not the broken file.
  e_->reload_scene();
  frames(2);
  EXPECT_NE(find("Levels/Lvl1/NewCone"), nullptr);
  EXPECT_EQ(find("Levels/Lvl1/Broken"), nullptr);
}

}  // namespace
