#include "state/contact_rules.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"

namespace kerbside::contact_rules {

namespace {

// Every hazard kind shares the one counter: the second contact of any kind fails.
void hazard(engine::GameObject& vehicle, engine::GameObject& other, bool tint,
            run::LevelFlags& flags) {
  vehicle.scene().engine().device().vibrate();
  ++run::hazard_count;
  ++run::hazards_touched;
  if (run::chances_left > 0) --run::chances_left;
  if (run::hazard_count < 2) return;
  if (tint) {
    // The object's own copy, so only the hazard that was hit turns red. A hazard
    // without a renderer has nothing to tint; the level still fails.
    if (auto* r = other.get<engine::Renderer>()) r->material_instance().color = {1, 0, 0, 1};
  }
  run::fail(flags, run::FailReason::no_chances);
}

}  // namespace

void reset_chances() {
  run::hazard_count = 0;
  run::chances_left = 2;
}

void trigger(engine::GameObject& vehicle, engine::GameObject& other, run::LevelFlags& flags) {
  if (other.compare_tag("Finish")) {
    if (auto* rb = vehicle.get<engine::Rigidbody>()) rb->kinematic = true;
    flags.completed = true;
  }
  if (other.compare_tag("Enemy2")) hazard(vehicle, other, true, flags);
}

void collision(engine::GameObject& vehicle, engine::GameObject& other, run::LevelFlags& flags) {
  if (other.compare_tag("Enemy")) hazard(vehicle, other, true, flags);
  if (other.compare_tag("Enemy3")) hazard(vehicle, other, false, flags);
}

}  // namespace kerbside::contact_rules
