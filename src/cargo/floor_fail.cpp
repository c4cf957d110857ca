#include "cargo/floor_fail.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/run_state.h"
#include "state/session.h"

namespace kerbside {

void FloorFail::describe(engine::TypeBuilder<FloorFail>&) {}
KERB_COMPONENT(FloorFail)

void FloorFail::start() {
  enter_scene(engine(), Screen::stays_on);
}

void FloorFail::on_trigger_enter(engine::GameObject& other) {
  if (!other.compare_tag("Box")) return;
  // Only the controller of the loaded scene reads its flag; the other one clears
  // its own flags when its scene starts.
  run::fail(run::parking_flags, run::FailReason::load_lost);
  engine().log().write("BoxFail");
  run::fail(run::cargo_flags, run::FailReason::load_lost);
}

void FloorFail::on_collision_enter(engine::GameObject& other) {
  if (!other.compare_tag("Box")) return;
  run::fail(run::cargo_flags, run::FailReason::load_lost);
  engine().log().write("box");
}

}  // namespace kerbside
