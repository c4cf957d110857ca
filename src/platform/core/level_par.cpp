#include "platform/core/level_par.h"

#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace engine {

void LevelPar::describe(TypeBuilder<LevelPar>& t) {
  t.field("level", &LevelPar::level).field("seconds", &LevelPar::seconds);
}
KERB_COMPONENT(LevelPar)

void LevelStart::describe(TypeBuilder<LevelStart>& t) {
  t.field("level", &LevelStart::level);
}
KERB_COMPONENT(LevelStart)

const LevelPar* find_level_par(Scene& scene, int level) {
  // Level objects sit inactive until their level is chosen: look at them all.
  for (const LevelPar* p : scene.all<LevelPar>())
    if (p->level == level) return p;
  return nullptr;
}

}  // namespace engine
