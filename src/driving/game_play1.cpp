#include "driving/game_play1.h"

namespace kerbside {

bool GamePlay1::iscompleted = false;
bool GamePlay1::isFailed = false;

void GamePlay1::describe(engine::TypeBuilder<GamePlay1>& t) {
  t.static_field("iscompleted", &iscompleted).static_field("isFailed", &isFailed);
}
KERB_COMPONENT(GamePlay1)

}  // namespace kerbside
