// The overview's route: the autopilot's drive through a level, from the vehicle's
// start into the goal, drawn on the picture.
#include "app/overview_route.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"
#include "platform/levels/overview.h"

namespace {

glm::vec2 flat(const glm::vec3& p) {
  return {p.x, p.z};
}

// Level 4: a bay of the usual size, so "into the goal" means near its middle.
TEST(OverviewRoute, RunsFromTheStartIntoTheGoalAndIsDrawn) {
  const std::string content = engine::default_content_dir();
  const kerbside::OverviewRoute route = kerbside::autopilot_route(content, "parking", 4);
  ASSERT_GT(route.points.size(), 20u);
  EXPECT_NE(route.note.find("to the goal"), std::string::npos) << route.note;

  // Where the level puts the vehicle and its goal, for comparison.
  engine::Registry::instance().reset_statics();
  engine::Registry::instance().find("MainMenu")->static_field("LevelNo")->set("4");
  auto e = engine::make_headless_engine({});
  e->load_scene_now("GamePlayParking");
  for (int i = 0; i < 3; ++i) e->frame(engine::kHeadlessFrame);
  const engine::GameObject* goal = e->scene()->find_path("Levels/Lvl4/Goal");
  const engine::GameObject* player = e->scene()->find_path("Player");
  ASSERT_NE(goal, nullptr);
  ASSERT_NE(player, nullptr);
  EXPECT_LT(glm::length(route.points.front() - flat(player->position())), 1.0f);
  EXPECT_LT(glm::length(route.points.back() - flat(goal->position())), 4.0f);

  // Drawn: the route's orange appears on the picture, and not without a route.
  const auto png = std::filesystem::temp_directory_path() /
                   ("kerbside_overview_route-" + std::to_string(getpid()) + ".png");
  auto orange_pixels = [&](const std::vector<glm::vec2>& points) {
    EXPECT_EQ(levels::write_overview(content, "parking", 4, png.string(), points, route.note), "");
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    int count = 0;
    for (int i = 0; px && i < w * h; ++i)
      if (px[i * 3] > 200 && px[i * 3 + 1] > 110 && px[i * 3 + 1] < 190 && px[i * 3 + 2] < 80)
        ++count;
    stbi_image_free(px);
    return count;
  };
  EXPECT_GT(orange_pixels(route.points), 200);
  EXPECT_LT(orange_pixels({}), 20);
  std::filesystem::remove(png);
}

// A yard of 10 km (a level may reach 5 km from the centre) is drawn scaled to fit
// a picture of at most 4096 pixels a side, not at a fixed scale that needs gigabytes.
TEST(Overview, AHugeYardIsScaledToFit) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("kerbside-overview-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(engine::default_content_dir(), dir / "content", fs::copy_options::recursive);
  {
    std::ofstream level(dir / "content" / "levels" / "parking" / "03.level", std::ios::trunc);
    level << "theme: a very large yard\nstart 0 -10\nyard -5000 -5000 5000 5000\ngoal 0 10\n";
  }
  const fs::path png = dir / "huge.png";
  ASSERT_EQ(levels::write_overview((dir / "content").string(), "parking", 3, png.string(), {}, ""),
            "");
  int w = 0, h = 0, n = 0;
  ASSERT_TRUE(stbi_info(png.string().c_str(), &w, &h, &n));
  EXPECT_LE(w, 4096);
  EXPECT_LE(h, 4096 + 64);  // the caption above the yard
  EXPECT_GT(w, 2000) << "still a picture of the yard";
  fs::remove_all(dir);
}

}  // namespace
