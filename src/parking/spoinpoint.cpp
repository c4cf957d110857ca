#include "parking/spoinpoint.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/run_state.h"
#include "state/session.h"

namespace kerbside {

void spoinpoint::describe(engine::TypeBuilder<spoinpoint>& t) {
  t.field("myplayer", &spoinpoint::myplayer)
      .field("sp1", &spoinpoint::sp1)
      .field("sp21", &spoinpoint::sp21)
      .field("sp22", &spoinpoint::sp22)
      .field("sp23", &spoinpoint::sp23)
      .field("sp24", &spoinpoint::sp24)
      .field("sp25", &spoinpoint::sp25)
      .field("sp26", &spoinpoint::sp26)
      .field("sp27", &spoinpoint::sp27)
      .op("position", &spoinpoint::position);
}
KERB_COMPONENT(spoinpoint)

void spoinpoint::start() {
  enter_scene(engine());
  position();
}

void spoinpoint::position() {
  engine::GameObject* point = point_for(run::LevelNo);
  if (!point) return;  // most levels start at their own marker
  myplayer->set_position(point->position());
  myplayer->set_rotation(point->rotation());
}

engine::GameObject* spoinpoint::point_for(int level) const {
  switch (level) {
    case 8:
      return sp1;
    case 16:
      return sp21;
    case 20:
      return sp22;
    case 22:
      return sp23;
    case 25:
      return sp24;
    case 30:
      return sp25;
    case 37:
      return sp26;
    case 40:
      return sp27;
    default:
      return nullptr;
  }
}

}  // namespace kerbside
