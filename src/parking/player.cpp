/*
 * Gives the parking vehicle its contact behaviour by handing VehicleContacts one constant row,
 * which turns chances on and points at the run's parking flags and the chances left.
 */
#include "parking/player.h"

#include "platform/core/registry.h"

namespace kerbside {

namespace {
const ContactRow kParkingContacts{.flags = &run::parking_flags,
                                  .chances = true,
                                  .chances_left_by_it = &run::parking_chances_left};
}  // namespace

Player::Player() : VehicleContacts(kParkingContacts) {}

void Player::describe(engine::TypeBuilder<Player>& t) {
  t.static_field("count", &count)
      .static_field("printChance", &printChance)
      .static_field("parkingChance", &parkingChance);
}
KERB_COMPONENT(Player)

}  // namespace kerbside
