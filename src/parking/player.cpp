#include "parking/player.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/contact_rules.h"

namespace kerbside {

void Player::describe(engine::TypeBuilder<Player>& t) {
  t.static_field("count", &count)
      .static_field("printChance", &printChance)
      .static_field("parkingChance", &parkingChance);
}
KERB_COMPONENT(Player)

void Player::start() {
  engine().time().set_scale(1);
  contact_rules::reset_chances();
  run::parking_chances_left = run::chances_left;
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
}

void Player::on_trigger_enter(engine::GameObject& other) {
  contact_rules::trigger(game_object(), other, run::parking_flags);
  run::parking_chances_left = run::chances_left;
}

void Player::on_collision_enter(engine::GameObject& other) {
  contact_rules::collision(game_object(), other, run::parking_flags);
  run::parking_chances_left = run::chances_left;
}

}  // namespace kerbside
