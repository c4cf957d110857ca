#include "parking/player.h"

namespace kerbside {

int Player::count = 0;
int Player::printChance = 0;

void Player::describe(engine::TypeBuilder<Player>& t) {
  t.static_field("count", &count).static_field("printChance", &printChance);
}
KERB_COMPONENT(Player)

}  // namespace kerbside
