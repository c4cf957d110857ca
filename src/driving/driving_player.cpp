#include "driving/driving_player.h"

#include "driving/game_play1.h"
#include "parking/player.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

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
  Player::reset_chances();
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
}

void DrivingPlayer::on_trigger_enter(engine::GameObject& other) {
  Player::trigger_rules(game_object(), other, GamePlay1::iscompleted, GamePlay1::isFailed);
}

void DrivingPlayer::on_collision_enter(engine::GameObject& other) {
  Player::collision_rules(game_object(), other, GamePlay1::isFailed);
}

}  // namespace kerbside
