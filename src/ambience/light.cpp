#include "ambience/light.h"

#include "platform/core/registry.h"
#include "platform/render/render_components.h"

namespace kerbside {

void light::describe(engine::TypeBuilder<light>& t) {
  t.field("light1", &light::light1)
      .field("light2", &light::light2)
      .routine("liggg1", &light::liggg1)
      .routine("liggg2", &light::liggg2)
      .check([](light& l, engine::LoadContext& ctx) {
        if (!l.light1->get<engine::Light>()) ctx.fail("light1 has no Light");
        if (!l.light2->get<engine::Light>()) ctx.fail("light2 has no Light");
      });
}
KERB_COMPONENT(light)

void light::start() {
  start_routine("liggg1");
}

// Only the light components switch; their objects stay active.
void light::show(bool first) {
  light1->get<engine::Light>()->set_enabled(first);
  light2->get<engine::Light>()->set_enabled(!first);
}

// Each half hands over to the other, so exactly one routine is alive at a time.
engine::Routine light::liggg1() {
  show(true);
  co_await engine::wait(kBlink);
  start_routine("liggg2");
}

engine::Routine light::liggg2() {
  show(false);
  co_await engine::wait(kBlink);
  start_routine("liggg1");
}

}  // namespace kerbside
