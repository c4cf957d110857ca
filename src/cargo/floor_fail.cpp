#include "cargo/floor_fail.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/run_state.h"
#include "state/session.h"
#include "state/game_names.h"

namespace kerbside {

void FloorFail::describe(engine::TypeBuilder<FloorFail>&) {}
KERB_COMPONENT(FloorFail)

void FloorFail::start() {
  enter_scene(engine(), Screen::stays_on);
}

// The first load down since the level started is heard as it lands.
void FloorFail::load_down() {
  if (run::fail_reason == run::FailReason::none) engine().audio().cue("load-lost");
}

void FloorFail::on_trigger_enter(engine::GameObject& other) {
  if (!other.compare_tag(names::Box)) return;
  load_down();
  // Only the controller of the loaded scene reads its flag; the other one clears
  // its own flags when its scene starts.
  run::fail(run::parking_flags, run::FailReason::load_lost);
  engine().log().write("BoxFail");
  run::fail(run::cargo_flags, run::FailReason::load_lost);
}

void FloorFail::on_collision_enter(engine::GameObject& other) {
  if (!other.compare_tag(names::Box)) return;
  load_down();
  run::fail(run::cargo_flags, run::FailReason::load_lost);
  engine().log().write("box");
}

}  // namespace kerbside
