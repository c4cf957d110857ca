/*
 * Maps scene fields onto the body and collider data. velocity is not in the table, so a scene
 * cannot set it through here.
 */
#include "platform/physics/physics.h"

#include "platform/core/registry.h"

namespace engine {

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
  t.field("kinematic", &Rigidbody::kinematic)
      .field("mass", &Rigidbody::mass)
      .field("vehicle", &Rigidbody::vehicle)
      .field("friction", &Rigidbody::friction)
      .field("restitution", &Rigidbody::restitution)
      .check([](Rigidbody& r, LoadContext& ctx) {
        // Friction has no upper bound because it is a factor, not a fraction: 1.5 against 0.5
        // grips at 0.75.
        if (r.friction < 0.0f || r.restitution < 0.0f || r.restitution > 1.0f)
          ctx.fail("friction must not be below 0, restitution must be 0 to 1");
      });
}
KERB_COMPONENT(Rigidbody)

void Collider::describe(TypeBuilder<Collider>& t) {
  t.field("shape", &Collider::shape)
      .field("size", &Collider::size)
      .field("center", &Collider::center)
      .field("trigger", &Collider::trigger);
}
KERB_COMPONENT(Collider)

}  // namespace engine
