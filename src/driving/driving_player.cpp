#include "driving/driving_player.h"

#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace kerbside {

namespace {
const ContactRow kDrivingContacts{.flags = &run::driving_flags, .chances = true};
}  // namespace

DrivingPlayer::DrivingPlayer() : VehicleContacts(kDrivingContacts) {}

void DrivingPlayer::describe(engine::TypeBuilder<DrivingPlayer>& t) {
  t.check([](DrivingPlayer& p, engine::LoadContext& ctx) {
    if (!p.game_object().get<engine::Rigidbody>())
      ctx.fail("the vehicle that carries DrivingPlayer needs a Rigidbody");
  });
}
KERB_COMPONENT(DrivingPlayer)

}  // namespace kerbside
