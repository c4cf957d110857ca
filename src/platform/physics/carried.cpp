/*
 * Exposes a load's carrier and seat as named fields of a registered component.
 */
#include "platform/physics/carried.h"

#include "platform/core/registry.h"

namespace engine {

void Carried::describe(TypeBuilder<Carried>& t) {
  t.field("carrier", &Carried::carrier).field("seat", &Carried::seat);
}
KERB_COMPONENT(Carried)

}  // namespace engine
