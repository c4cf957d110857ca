#include "parking/spoinpoint.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/level_par.h"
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

// The spawn point whose start marker is the level's (each is filled from its level
// file's start line), or null.
engine::GameObject* spoinpoint::point_for(int level) const {
  for (engine::GameObject* p : {sp1, sp21, sp22, sp23, sp24, sp25, sp26, sp27}) {
    const auto* start = p ? p->get<engine::LevelStart>() : nullptr;
    if (start && start->level == level) return p;
  }
  return nullptr;
}

}  // namespace kerbside
