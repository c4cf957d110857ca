#include "parking/next_parking.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "state/game_names.h"

namespace kerbside {

void NextParking::describe(engine::TypeBuilder<NextParking>& t) {
  t.field(names::NextParkingCurrent, &NextParking::Currentparking)
      .field(names::NextParkingNext, &NextParking::Nextparking)
      .field("info", &NextParking::info)
      .routine("waittt", &NextParking::waittt);
}
KERB_COMPONENT(NextParking)

void NextParking::on_trigger_enter(engine::GameObject& other) {
  if (!other.compare_tag(names::PlayerTag)) return;
  // The collider may sit on a child of the vehicle: hold the body it belongs to.
  if (auto* rb = other.find_in_parents<engine::Rigidbody>()) rb->kinematic = true;
  info->set_active(true);
  start_routine("waittt");
}

engine::Routine NextParking::waittt() {
  co_await engine::wait(2.0);
  // The release finds the vehicle by name; a scene without one must not stop the
  // bay from handing over to the next one.
  engine::GameObject* vehicle = scene().find("Player");
  engine::Rigidbody* rb = vehicle ? vehicle->get<engine::Rigidbody>() : nullptr;
  if (rb) {
    rb->kinematic = false;
  } else {
    engine().log().error("NextParking " + game_object().path() +
                         ": no active object named \"Player\" with a rigid body to release");
  }
  info->set_active(false);
  // When this bay is its own Currentparking the routine ends with it, after this step.
  Currentparking->set_active(false);
  Nextparking->set_active(true);
  engine().log().write("iskinematicFalse");
}

}  // namespace kerbside
