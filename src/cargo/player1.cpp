/*
 * Binds the shared vehicle contact rules to the cargo flags, with load loss switched on, and
 * checks the vehicle at load.
 */
#include "cargo/player1.h"

#include "platform/core/registry.h"

namespace kerbside {

namespace {
const ContactRow kCargoContacts{.flags = &run::cargo_flags, .load_fails = true};
}  // namespace

Player1::Player1() : VehicleContacts(kCargoContacts) {}

void Player1::describe(engine::TypeBuilder<Player1>& t) {
  t.check([](Player1& p, engine::LoadContext& ctx) { needs_body(p, ctx); });
}
KERB_COMPONENT(Player1)

}  // namespace kerbside
