#include "cargo/player1.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "state/run_state.h"

namespace kerbside {

void Player1::describe(engine::TypeBuilder<Player1>& t) {
  t.check([](Player1& p, engine::LoadContext& ctx) {
    if (!p.game_object().get<engine::Rigidbody>())
      ctx.fail("Player1 needs a Rigidbody on its object");
  });
}
KERB_COMPONENT(Player1)

void Player1::start() {
  engine().time().set_scale(1);
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
}

void Player1::on_trigger_enter(engine::GameObject& other) {
  if (other.compare_tag("Finish")) {
    // Stop the truck where it is; the state of the load is not looked at.
    game_object().get<engine::Rigidbody>()->kinematic = true;
    run::cargo_flags.completed = true;
  }
  if (other.compare_tag("Box")) run::fail(run::cargo_flags, run::FailReason::off_road);
  if (other.compare_tag("Enemy2")) hit();
}

void Player1::on_collision_enter(engine::GameObject& other) {
  if (other.compare_tag("Enemy") || other.compare_tag("Enemy3")) hit();
}

// A course's hazards cost the truck nothing but a star, and rumble as a hit does
// in the other modes.
void Player1::hit() {
  engine().device().vibrate();
  ++run::hazards_touched;
}

}  // namespace kerbside
