#include "platform/physics/carried.h"

namespace engine {

void Carried::describe(TypeBuilder<Carried>& t) {
  t.field("carrier", &Carried::carrier).field("seat", &Carried::seat);
}
KERB_COMPONENT(Carried)

}  // namespace engine
