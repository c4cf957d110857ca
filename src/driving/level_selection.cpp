#include "driving/level_selection.h"

namespace kerbside {

int LevelSelection::LevelNo = 0;

void LevelSelection::describe(engine::TypeBuilder<LevelSelection>& t) {
  t.static_field("LevelNo", &LevelNo);
}
KERB_COMPONENT(LevelSelection)

}  // namespace kerbside
