#include "driving/driving_player.h"

#include "driving/game_play1.h"
#include "parking/player.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"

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
  Player::count = 0;
  Player::printChance = kChances;
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
}

void DrivingPlayer::on_trigger_enter(engine::GameObject& other) {
  if (other.compare_tag("Finish")) {
    if (auto* rb = game_object().get<engine::Rigidbody>()) rb->kinematic = true;
    GamePlay1::iscompleted = true;
  }
  if (other.compare_tag("Enemy2")) hazard(other, true);
}

void DrivingPlayer::on_collision_enter(engine::GameObject& other) {
  if (other.compare_tag("Enemy")) hazard(other, true);
  if (other.compare_tag("Enemy3")) hazard(other, false);
}

void DrivingPlayer::hazard(engine::GameObject& other, bool tint) {
  engine().device().vibrate();
  Player::count += 1;
  if (Player::printChance > 0) Player::printChance -= 1;
  if (Player::count < kChances) return;
  // Only the object that was hit turns red: the tint goes on its own material copy.
  if (tint) {
    if (auto* r = other.get<engine::Renderer>()) r->material_instance().color = {1, 0, 0, 1};
  }
  GamePlay1::isFailed = true;
}

}  // namespace kerbside
