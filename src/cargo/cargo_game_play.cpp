#include "cargo/cargo_game_play.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "state/level_flow_describe.h"
#include "state/level_modes.h"

namespace kerbside {

CargoGamePlay::CargoGamePlay() : LevelFlow(kCargoMode) {}

void CargoGamePlay::describe(engine::TypeBuilder<CargoGamePlay>& t) {
  t.field("player", &CargoGamePlay::player)
      .field("pos", &CargoGamePlay::pos)
      .field("trailer", &CargoGamePlay::trailer);
  describe_flow(t, kCargoMode);
  t.field("Barrel", &CargoGamePlay::Barrel)
      .field("Box1", &CargoGamePlay::Box1)
      .field("Box2", &CargoGamePlay::Box2)
      .field("Box3", &CargoGamePlay::Box3)
      // The lists are indexed by level and by track number: a short list is a
      // scene mistake, so it fails the load rather than a level later on.
      .check([](CargoGamePlay& c, engine::LoadContext& ctx) {
        if (!c.player[0]->get<engine::Rigidbody>())
          ctx.fail("player[0] (the truck) has no Rigidbody");
        if (c.pos.size() < kLevels) ctx.fail("pos needs one start marker per level (10)");
        if (c.trailer.size() < kLevels) ctx.fail("trailer needs one trailer per level (10)");
        if (c._audio.size() < kTracks) ctx.fail("_audio needs at least 3 music tracks");
      });
}
KERB_COMPONENT(CargoGamePlay)

engine::GameObject* CargoGamePlay::load_for(int level) const {
  engine::GameObject* const loads[] = {Barrel, Box1, Box2, Box3};
  return loads[(level - kFirstLevel) % 4];
}

// The screen stays on from the scene's creation, before the level is set up.
void CargoGamePlay::awake() {
  LevelFlow::awake();
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
}

void CargoGamePlay::set_up_level(int L) {
  playerTag = player[0];
  const bool shown = show_level(L, playerTag, [this](int level) {
    const engine::GameObject& marker = *pos[level - kFirstLevel];
    return StartPose{marker.position(), marker.rotation()};
  });
  if (shown) {
    load_for(L)->set_active(true);
    trailer[L - kFirstLevel]->set_active(true);
  } else {
    // Only the level grid and Next choose the level; a scene opened any other way
    // has no level to show, but the truck still comes up where the scene put it.
    engine().log().error("CargoGamePlay: level " + std::to_string(L) + " is not a cargo level");
  }
  playerTag->set_active(true);
}

}  // namespace kerbside
