#include "parking/player.h"

#include "parking/game_play_parking.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"

namespace kerbside {

int Player::count = 0;
int Player::printChance = 0;

void Player::describe(engine::TypeBuilder<Player>& t) {
  t.static_field("count", &count).static_field("printChance", &printChance);
}
KERB_COMPONENT(Player)

void Player::start() {
  engine().time().set_scale(1);
  reset_chances();
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
  engine().time().set_scale(1);
}

void Player::on_trigger_enter(engine::GameObject& other) {
  trigger_rules(game_object(), other, GamePlayParking::iscompleted, GamePlayParking::isFailed);
}

void Player::on_collision_enter(engine::GameObject& other) {
  collision_rules(game_object(), other, GamePlayParking::isFailed);
}

void Player::reset_chances() {
  count = 0;
  printChance = 2;
}

// Goals and "Enemy2" hazards are trigger volumes.
void Player::trigger_rules(engine::GameObject& vehicle, engine::GameObject& other, bool& completed,
                           bool& failed) {
  if (other.compare_tag("Finish")) {
    if (auto* rb = vehicle.get<engine::Rigidbody>()) rb->kinematic = true;
    completed = true;
  }
  if (other.compare_tag("Enemy2")) hazard(vehicle, other, true, failed);
}

// "Enemy" and "Enemy3" hazards are solid; only "Enemy" shows the hit in red.
void Player::collision_rules(engine::GameObject& vehicle, engine::GameObject& other, bool& failed) {
  if (other.compare_tag("Enemy")) hazard(vehicle, other, true, failed);
  if (other.compare_tag("Enemy3")) hazard(vehicle, other, false, failed);
}

// Every hazard kind shares the one counter: the second contact of any kind fails.
void Player::hazard(engine::GameObject& vehicle, engine::GameObject& other, bool tint,
                    bool& failed) {
  vehicle.scene().engine().device().vibrate();
  ++count;
  if (printChance > 0) --printChance;
  if (count < 2) return;
  if (tint) {
    // The object's own copy, so only the hazard that was hit turns red. A hazard
    // without a renderer has nothing to tint; the level still fails.
    if (auto* r = other.get<engine::Renderer>()) r->material_instance().color = {1, 0, 0, 1};
  }
  failed = true;
}

}  // namespace kerbside
