#include "parking/game_play_parking.h"

#include "platform/core/engine.h"
#include "state/level_flow_describe.h"
#include "state/level_modes.h"

namespace kerbside {

GamePlayParking::GamePlayParking() : LevelFlow(kParkingMode) {}

void GamePlayParking::describe(engine::TypeBuilder<GamePlayParking>& t) {
  t.field("player", &GamePlayParking::player);
  describe_flow(t, kParkingMode);
  t.field("Barrel", &GamePlayParking::Barrel)
      .field("Box1", &GamePlayParking::Box1)
      .field("Box2", &GamePlayParking::Box2)
      .field("Box3", &GamePlayParking::Box3)
      .field("pos", &GamePlayParking::pos);
  describe_look(t);
  // The setup indexes these lists by level and by random draw: a short list is
  // a broken scene, caught at load rather than mid-level.
  t.check([](GamePlayParking& g, engine::LoadContext& ctx) {
    if (g.player.empty()) ctx.fail("player needs the vehicle as its first entry");
    if (g._audio.size() < 3) ctx.fail("_audio needs at least 3 music tracks");
    if (g.PlaneTex.size() < 7) ctx.fail("PlaneTex needs at least 7 textures");
    if (g.pos.size() < kLevels)
      ctx.fail("pos needs a start marker for each of the " + std::to_string(kLevels) + " levels");
  });
}
KERB_COMPONENT(GamePlayParking)

void GamePlayParking::set_up_level(int n) {
  playerTag = player[0];
  const bool shown = show_level(n, playerTag, [this](int level) {
    return StartPose{pos[level - 1]->position(), pos[level - 1]->rotation()};
  });
  if (shown) load_of(n)->set_active(true);
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
}

// Barrel, Box1, Box2, Box3, Barrel, … with the level number.
engine::GameObject* GamePlayParking::load_of(int level) const {
  engine::GameObject* const loads[] = {Barrel, Box1, Box2, Box3};
  return loads[(level - 1) % 4];
}

}  // namespace kerbside
