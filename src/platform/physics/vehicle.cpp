/*
 * Loads and checks a vehicle's tuning, then poses its drawn wheels once a frame. The physics step
 * fills wheel_hub and wheel_turn in the vehicle's frame, and update copies them to the objects in
 * wheel_objects, matched by index. Nothing here changes the simulation.
 */
#include "platform/physics/vehicle.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace engine {

void Vehicle::describe(TypeBuilder<Vehicle>& t) {
  t.field("drive", &Vehicle::drive)
      .field("engine_force", &Vehicle::engine_force)
      .field("top_speed", &Vehicle::top_speed)
      .field("reverse_force", &Vehicle::reverse_force)
      .field("reverse_speed", &Vehicle::reverse_speed)
      .field("brake_force", &Vehicle::brake_force)
      .field("rolling_resistance", &Vehicle::rolling_resistance)
      .field("brake_ramp", &Vehicle::brake_ramp)
      .field("max_steer", &Vehicle::max_steer)
      .field("steer_speed", &Vehicle::steer_speed)
      .field("center_of_mass", &Vehicle::center_of_mass)
      .field("wheel_radius", &Vehicle::wheel_radius)
      .field("wheel_width", &Vehicle::wheel_width)
      .field("wheels", &Vehicle::wheels)
      .field("suspension_rest", &Vehicle::suspension_rest)
      .field("suspension_stiffness", &Vehicle::suspension_stiffness)
      .field("suspension_damping", &Vehicle::suspension_damping)
      .field("suspension_travel", &Vehicle::suspension_travel)
      .field("friction_slip", &Vehicle::friction_slip)
      .field("roll_influence", &Vehicle::roll_influence)
      .field("wheel_objects", &Vehicle::wheel_objects)
      .check([](Vehicle& v, LoadContext& ctx) {
        // The match is exact and case-sensitive; powered() compares against the same "none".
        if (v.drive != "front" && v.drive != "rear" && v.drive != "all" && v.drive != "none")
          ctx.fail("drive \"" + v.drive + "\" is not front, rear, all or none");
        if (v.wheel_radius <= 0.0f || v.suspension_rest < 0.0f || v.suspension_stiffness <= 0.0f)
          ctx.fail(
              "wheel_radius and suspension_stiffness must be above 0, suspension_rest not below");
        // An empty list is accepted and update then has nothing to pose. Otherwise entry i is
        // drawn at wheel i, so four wheels need four entries.
        if (!v.wheel_objects.empty() && v.wheel_objects.size() != v.wheels.size())
          ctx.fail("wheel_objects needs one object per entry of wheels");
        // Zero is valid and makes steers() false.
        if (v.max_steer < 0.0f || v.max_steer > 60.0f)
          ctx.fail("max_steer must be 0 to 60 degrees");
      });
}
KERB_COMPONENT(Vehicle)

void Vehicle::update(float) {
  GameObject& me = game_object();
  // The shortest list sets the count: four objects with wheel_hub still empty give 0, so nothing
  // moves until there are results to show.
  const std::size_t n = std::min({wheel_objects.size(), wheel_hub.size(), wheel_turn.size()});
  if (n == 0) return;
  const glm::vec3 at = me.position();
  const glm::quat facing = me.rotation();
  for (std::size_t i = 0; i < n; ++i) {
    GameObject* w = wheel_objects[i];
    if (!w) continue;
    if (w->parent() == &me) {  // the usual case: no world matrices needed
      w->set_local_position(wheel_hub[i]);
      w->set_local_rotation(wheel_turn[i]);
    } else {
      // The hub is turned into the world before the vehicle's position is added: at (10, 0, 0),
      // turned 90 degrees about y, hub (1, 0, 0) lands at (10, 0, -1). In the rotation below,
      // facing stands on the left so the wheel's own turn applies first.
      w->set_position(at + facing * wheel_hub[i]);
      w->set_rotation(facing * wheel_turn[i]);
    }
  }
}

}  // namespace engine
