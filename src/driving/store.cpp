#include "driving/store.h"

namespace kerbside {

int Store::Counter = 0;

void Store::describe(engine::TypeBuilder<Store>& t) {
  t.static_field("Counter", &Counter);
}
KERB_COMPONENT(Store)

}  // namespace kerbside
