/*
 * Shows container2 in place of container1 when an object tagged names::PlayerTag enters the
 * trigger, and swaps them back when one leaves. Other objects are ignored.
 */
#include "cargo/container_true_false.h"

#include "platform/core/registry.h"
#include "state/game_names.h"

namespace kerbside {

// Both references must be set, since the handlers use them without a null test.
void ContainerTrueFalse::describe(engine::TypeBuilder<ContainerTrueFalse>& t) {
  t.field(names::ContainerClosed, &ContainerTrueFalse::container1)
      .field(names::ContainerOpen, &ContainerTrueFalse::container2);
}
KERB_COMPONENT(ContainerTrueFalse)

void ContainerTrueFalse::on_trigger_enter(engine::GameObject& other) {
  if (!other.compare_tag(names::PlayerTag)) return;
  container2->set_active(true);
  container1->set_active(false);
}

void ContainerTrueFalse::on_trigger_exit(engine::GameObject& other) {
  if (!other.compare_tag(names::PlayerTag)) return;
  container2->set_active(false);
  container1->set_active(true);
}

}  // namespace kerbside
