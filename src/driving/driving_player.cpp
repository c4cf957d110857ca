/*
 * Binds the shared vehicle contact rules to the driving flags, with the chances counter switched
 * on, and checks the vehicle at load.
 */
#include "driving/driving_player.h"

#include "platform/core/registry.h"

namespace kerbside {

namespace {
const ContactRow kDrivingContacts{.flags = &run::driving_flags, .chances = true};
}  // namespace

DrivingPlayer::DrivingPlayer() : VehicleContacts(kDrivingContacts) {}

void DrivingPlayer::describe(engine::TypeBuilder<DrivingPlayer>& t) {
  t.check([](DrivingPlayer& p, engine::LoadContext& ctx) { needs_body(p, ctx); });
}
KERB_COMPONENT(DrivingPlayer)

}  // namespace kerbside
