// The phases of a level in each mode's real scene: a pause and its resume, an
// end seen while paused, and a demonstration's win that stores nothing.
#include "state/level_flow.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"
#include "state/game_modes.h"
#include "state/keys.h"
#include "state/stars.h"

namespace {

using kerbside::LevelFlow;
using Phase = LevelFlow::Phase;

struct Mode {
  std::string scene;
  std::string level_static;  // Type.static holding the chosen level
  std::string controller;
  int level;
};

// Each mode's second level, from the game's table.
std::vector<Mode> modes() {
  std::vector<Mode> out;
  for (const kerbside::modes::Mode& m : kerbside::modes::kAll)
    out.push_back({m.scene, std::string(m.level_owner) + ".LevelNo", m.controller, m.first + 1});
  return out;
}

class LevelFlowPhases : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    auto& registry = engine::Registry::instance();
    registry.reset_statics();
    const std::string& s = GetParam().level_static;
    const auto dot = s.find('.');
    registry.find(s.substr(0, dot))
        ->static_field(s.substr(dot + 1))
        ->set(std::to_string(GetParam().level));
    e_ = engine::make_headless_engine({});
    e_->load_scene_now(GetParam().scene);
    frames(2);
    auto flows = e_->scene()->all<LevelFlow>();
    ASSERT_EQ(flows.size(), 1u);
    flow_ = flows[0];
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e_->frame(engine::kHeadlessFrame);
  }
  void set_static(const std::string& name, const char* value) {
    engine::Registry::instance().find(GetParam().controller)->static_field(name)->set(value);
  }
  bool level_stored() { return e_->settings().get(kerbside::keys::level(GetParam().level)) == 1; }

  std::unique_ptr<engine::Engine> e_;
  // Points into the scene that `e_` holds, so it is good only until another scene is loaded.
  LevelFlow* flow_ = nullptr;
};

TEST_P(LevelFlowPhases, PauseResumeThenAnEndSeenWhilePaused) {
  EXPECT_EQ(flow_->phase(), Phase::playing);
  flow_->Pause();
  EXPECT_EQ(flow_->phase(), Phase::paused);
  frames(200);  // the pause interlude is over: still paused, game frozen
  EXPECT_EQ(flow_->phase(), Phase::paused);
  flow_->Resume();
  EXPECT_EQ(flow_->phase(), Phase::playing);

  // The flag is set straight after the pause, with no frame between, so the end arrives while the
  // pause interlude is still running.
  flow_->Pause();
  set_static("isFailed", "1");
  frames(1);
  EXPECT_EQ(flow_->phase(), Phase::ending) << "an end seen while pausing";
  frames(300);  // the pause panel came up over the end and froze the game
  EXPECT_EQ(flow_->phase(), Phase::ending);
  flow_->Resume();
  EXPECT_EQ(flow_->phase(), Phase::ending) << "Resume does not undo an end";
  // The end runs to its finish only after Resume has unfrozen the game.
  frames(300);
  EXPECT_EQ(flow_->phase(), Phase::ended);
  EXPECT_FALSE(level_stored());
}

TEST_P(LevelFlowPhases, ADemonstrationsWinStoresNothing) {
  // Set before the win is signalled, so the flow already knows of the demonstration when it sees
  // the end.
  flow_->set_demonstration(true);
  set_static("iscompleted", "1");
  frames(300);
  EXPECT_EQ(flow_->phase(), Phase::ended);
  EXPECT_FALSE(level_stored());
}

// The counterpart of the test above: the same win and the same 300 frames without the
// demonstration flag, which shows that the flag alone keeps the level from being stored.
TEST_P(LevelFlowPhases, ThePlayersWinIsStored) {
  set_static("iscompleted", "1");
  frames(300);
  EXPECT_EQ(flow_->phase(), Phase::ended);
  EXPECT_TRUE(level_stored());
}

INSTANTIATE_TEST_SUITE_P(EachMode, LevelFlowPhases, ::testing::ValuesIn(modes()),
                         [](const auto& info) { return info.param.controller; });

// A player's stars from an older game (settings keys "stars1" …) are read into the
// records at the first start, once; the old keys stay as they were.
TEST(Stars, AnOlderGamesStarsBecomeRecords) {
  char tmpl[] = "/tmp/kerbside-stars-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    engine::Settings old(engine::open_sqlite_settings(dir));
    old.set("stars1", 3);
    old.set("stars41", 2);
    old.set("stars0", 2);
  }
  {
    engine::Settings s(engine::open_sqlite_settings(dir));
    EXPECT_EQ(s.records().integer(kerbside::stars::kRecords, "1"), 3);
    EXPECT_EQ(s.records().integer(kerbside::stars::kRecords, "41"), 2);
    EXPECT_EQ(kerbside::stars::total(s.records()), 5) << "stars0 is no level's";
    EXPECT_EQ(s.get("stars1"), 3);
    // A better finish now goes to the record only.
    kerbside::stars::record(s.records(), 41, 3);
    s.set("stars1", 1);  // as an older game run again would
  }
  engine::Settings s(engine::open_sqlite_settings(dir));
  EXPECT_EQ(s.records().integer(kerbside::stars::kRecords, "41"), 3);
  EXPECT_EQ(s.get("stars41"), 2);
  EXPECT_EQ(s.records().integer(kerbside::stars::kRecords, "1"), 3) << "adopted once only";
  std::filesystem::remove_all(dir);
}

}  // namespace
