/*
 * Lists the coupling fields a scene may set and has the loader refuse values the joint cannot
 * take. The measured angle is absent from the table because it is output, read back after each
 * step.
 */
#include "platform/physics/hitch.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace engine {

void Hitch::describe(TypeBuilder<Hitch>& t) {
  t.field("tractor", &Hitch::tractor)
      .field("coupling", &Hitch::coupling)
      .field("yaw_limit", &Hitch::yaw_limit)
      .field("pitch_limit", &Hitch::pitch_limit)
      .field("roll_limit", &Hitch::roll_limit)
      .check([](Hitch& h, LoadContext& ctx) {
        // The null test comes first, so get is never called on a missing tractor.
        if (!h.tractor || !h.tractor->get<Rigidbody>()) ctx.fail("tractor needs a Rigidbody");
        // The joint's middle axis (yaw) cannot reach a right angle.
        if (h.yaw_limit < 0.0f || h.yaw_limit > 85.0f)
          ctx.fail("yaw_limit must be 0 to 85 degrees");
        if (h.pitch_limit < 0.0f || h.pitch_limit > 90.0f || h.roll_limit < 0.0f ||
            h.roll_limit > 90.0f)
          ctx.fail("pitch_limit and roll_limit must be 0 to 90 degrees");
      });
}
KERB_COMPONENT(Hitch)

}  // namespace engine
