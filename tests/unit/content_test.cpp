// Every scene of the game's build list loads from its file and runs without an
// error in the log: a broken reference or binding fails here, not in a player's hands.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_house_ads.h"
#include "platform/ui/ui_layout.h"

namespace {

TEST(Content, EverySceneLoadsAndRuns) {
  engine::HeadlessOptions h;  // the game's own content, settings in memory
  auto e = engine::make_headless_engine(h);
  ASSERT_GT(e->catalog().size(), 0);
  EXPECT_EQ(e->catalog().name_at(0), "Splash") << "the game opens on the splash";
  auto& registry = engine::Registry::instance();
  for (int i = 0; i < e->catalog().size(); ++i) {
    const std::string name = e->catalog().name_at(i);
    // Levels as the grids would hand them over.
    registry.find("MainMenu")->static_field("LevelNo")->set(name == "CargoGamePlay" ? "41" : "1");
    registry.find("LevelSelection")->static_field("LevelNo")->set("1");
    const std::size_t from = e->log().lines().size();
    ASSERT_NO_THROW(e->load_scene_now(i)) << name;
    for (int f = 0; f < 30; ++f) e->frame(engine::kHeadlessFrame);
    const auto& lines = e->log().lines();
    for (std::size_t l = from; l < lines.size(); ++l)
      EXPECT_EQ(lines[l].rfind("error:", 0), std::string::npos) << name << ": " << lines[l];
  }
}

// The menu puts a banner in the top-right corner and it stays up through every
// level. A tap on a banner is the ad's, so no button of a level's HUD or panels may
// reach under it, on any screen shape: the pause panel's Options button did, and a
// tap on its top edge went to the ad.
TEST(Content, NoButtonOfALevelLiesUnderTheTopRightBanner) {
  engine::HeadlessOptions h;
  auto e = engine::make_headless_engine(h);
  auto& registry = engine::Registry::instance();
  e->ads().show_top_right();
  engine::HouseAds ads;
  ads.update(e->ads(), 0.0);
  for (const char* name : {"GamePlayParking", "CargoGamePlay", "GamePlay"}) {
    registry.find("MainMenu")->static_field("LevelNo")->set(name[0] == 'C' ? "41" : "1");
    ASSERT_NO_THROW(e->load_scene_now(e->catalog().index_of(name))) << name;
    e->frame(engine::kHeadlessFrame);
    engine::GameObject* ui = e->scene()->find_path("UI");
    ASSERT_NE(ui, nullptr) << name;
    // Every panel at once (the interlude aside: it is itself the ad's), each button
    // checked where it is drawn, over its whole face.
    for (const auto& panel : ui->children())
      if (panel->name() != "AdsPanel") panel->set_active(true);
    for (const auto& [w, hgt] : std::vector<std::pair<int, int>>{
             {1280, 720}, {2532, 1170}, {2340, 1080}, {1024, 768}, {2560, 1080}}) {
      const engine::Layout layout(w, hgt);
      std::vector<engine::PlacedWidget> placed;
      engine::place_widgets(*e->scene(), layout, 0.0, &placed);
      int buttons = 0;
      for (const auto& p : placed) {
        if (!dynamic_cast<engine::Button*>(p.widget)) continue;
        // A catch-all over the whole screen lies under the corners on purpose.
        if (p.rect.w >= static_cast<float>(w) && p.rect.h >= static_cast<float>(hgt)) continue;
        ++buttons;
        for (float fx : {0.01f, 0.5f, 0.99f})
          for (float fy : {0.01f, 0.5f, 0.99f})
            EXPECT_FALSE(ads.click(layout, p.rect.x + fx * p.rect.w, p.rect.y + fy * p.rect.h))
                << name << " " << w << "x" << hgt << ": " << p.widget->game_object().path()
                << " reaches under the banner";
      }
      EXPECT_GT(buttons, 5) << name;
    }
  }
}

}  // namespace
