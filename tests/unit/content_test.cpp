// Every scene of the game's build list loads from its file and runs without an
// error in the log: a broken reference or binding fails here, not in a player's hands.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"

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

}  // namespace
