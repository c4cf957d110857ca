/*
 * Forwards the vehicle's trigger and collision contacts to contact_rules, passing
 * run::driving_flags so that the outcome lands in the flags GamePlay1 refers to. It keeps no state
 * of its own.
 */
#include "driving/driving_player.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "state/contact_rules.h"

namespace kerbside {

void DrivingPlayer::describe(engine::TypeBuilder<DrivingPlayer>& t) {
  t.check([](DrivingPlayer& p, engine::LoadContext& ctx) {
    if (!p.game_object().get<engine::Rigidbody>())
      ctx.fail("the vehicle that carries DrivingPlayer needs a Rigidbody");
  });
}
KERB_COMPONENT(DrivingPlayer)

void DrivingPlayer::start() {
  engine().time().set_scale(1);
  // The counter is shared beyond this scene, so it is reset before play.
  contact_rules::reset_chances();
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
}

void DrivingPlayer::on_trigger_enter(engine::GameObject& other) {
  contact_rules::trigger(game_object(), other, run::driving_flags);
}

void DrivingPlayer::on_collision_enter(engine::GameObject& other) {
  contact_rules::collision(game_object(), other, run::driving_flags);
}

}  // namespace kerbside
