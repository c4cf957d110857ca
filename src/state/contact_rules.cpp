#include "state/contact_rules.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"
#include "state/session.h"
#include "state/game_names.h"

namespace kerbside {

void VehicleContacts::needs_body(const engine::Component& rules, engine::LoadContext& ctx) {
  if (!rules.game_object().get<engine::Rigidbody>())
    ctx.fail("the vehicle that carries " + (rules.type() ? rules.type()->name : "contact rules") +
             " needs a Rigidbody");
}

void VehicleContacts::start() {
  enter_scene(engine(), Screen::stays_on);
  if (row_.chances) {
    run::hazard_count = 0;
    run::chances_left = 2;
  }
  noted();
}

void VehicleContacts::on_trigger_enter(engine::GameObject& other) {
  if (other.compare_tag(names::Finish)) {
    // Stop where it is; the state of the load is not looked at.
    if (auto* rb = game_object().get<engine::Rigidbody>()) rb->kinematic = true;
    row_.flags->completed = true;
  }
  if (row_.load_fails && other.compare_tag(names::Box))
    run::fail(*row_.flags, run::FailReason::off_road);
  if (other.compare_tag(names::Enemy2)) hazard(other, true);
  noted();
}

void VehicleContacts::on_collision_enter(engine::GameObject& other) {
  if (other.compare_tag(names::Enemy)) hazard(other, true);
  if (other.compare_tag(names::Enemy3)) hazard(other, false);
  noted();
}

// Every hazard kind shares the one counter: the second contact of any kind fails.
void VehicleContacts::hazard(engine::GameObject& other, bool tint) {
  engine().device().vibrate();
  ++run::hazards_touched;
  if (!row_.chances) return;  // a star, nothing more
  ++run::hazard_count;
  if (run::chances_left > 0) --run::chances_left;
  if (run::hazard_count < 2) return;
  if (tint) {
    // The object's own copy, so only the hazard that was hit turns red. A hazard
    // without a renderer has nothing to tint; the level still fails.
    if (auto* r = other.get<engine::Renderer>()) r->material_instance().color = {1, 0, 0, 1};
  }
  run::fail(*row_.flags, run::FailReason::no_chances);
}

void VehicleContacts::noted() {
  if (row_.chances_left_by_it) *row_.chances_left_by_it = run::chances_left;
}

}  // namespace kerbside
