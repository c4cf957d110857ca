/*
 * Supplies the shared level flow with what a driving level needs of its own: fog and sky colour,
 * the level's objects and a start pose. describe checks the lengths of the lists that are later
 * indexed without a bounds test. created finds the tagged object that set_up_level hands on, so it
 * has to run first. The buttons here load the level grid or flip the stored control scheme.
 */
#include "driving/game_play1.h"

#include <glm/gtc/quaternion.hpp>

#include "driving/driving_levels.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "state/keys.h"
#include "state/level_flow_describe.h"
#include "state/level_modes.h"
#include "state/scene_names.h"

namespace kerbside {

GamePlay1::GamePlay1() : LevelFlow(kDrivingMode) {}

void GamePlay1::describe(engine::TypeBuilder<GamePlay1>& t) {
  t.field("player", &GamePlay1::player).field("pos", &GamePlay1::pos);
  describe_flow(t, kDrivingMode);
  describe_look(t);
  t.field("df", &GamePlay1::df)
      .field("fogcolor", &GamePlay1::fogcolor)
      .op("Levels", &GamePlay1::Levels)
      .op("controlchange", &GamePlay1::controlchange)
      .check([](GamePlay1& g, engine::LoadContext& ctx) {
        // The look and track are drawn at random: a short list would fail only
        // on some loads, so it is caught here.
        if (g.PlaneTex.size() < kLooks) ctx.fail("PlaneTex needs 7 textures, one per look");
        if (g.fogcolor.size() < kLooks) ctx.fail("fogcolor needs 7 colours, one per look");
        if (g._audio.size() < kTracks) ctx.fail("_audio needs 4 music tracks");
        if (!g.player->get<engine::Rigidbody>()) ctx.fail("player has no Rigidbody");
        // Levels count from 1 and markers from 0, so level 50 reads pos[49] in set_up_level.
        if (g.pos.size() < static_cast<std::size_t>(driving::kLastLevel))
          ctx.fail("pos needs a start marker for each of the 50 levels");
      });
}
KERB_COMPONENT(GamePlay1)

void GamePlay1::created() {
  playerTag = scene().find_with_tag("Player");
}

void GamePlay1::set_up_level(int L) {
  // One look index: the sky and the fog match the ground texture drawn on creation.
  df->color = fogcolor[look()];
  if (auto* cam = df->game_object().get<engine::Camera>()) cam->background = fogcolor[look()];
  show_level(L, playerTag, [this](int level) {
    const engine::GameObject& marker = *pos[level - 1];
    return StartPose{marker.position(), marker.rotation()};
  });
}

void GamePlay1::Levels() {
  engine().load_scene(scenes::LevelSelection);
}

void GamePlay1::controlchange() {
  auto& s = engine().settings();
  // Only 0 and 1 are swapped; another stored value stays as it is.
  const int c = s.get(keys::Control);
  if (c == 0)
    s.set(keys::Control, 1);
  else if (c == 1)
    s.set(keys::Control, 0);
}

}  // namespace kerbside
