#include "parking/game_play_parking.h"

namespace kerbside {

bool GamePlayParking::iscompleted = false;
bool GamePlayParking::isFailed = false;

void GamePlayParking::describe(engine::TypeBuilder<GamePlayParking>& t) {
  t.static_field("iscompleted", &iscompleted).static_field("isFailed", &isFailed);
}
KERB_COMPONENT(GamePlayParking)

}  // namespace kerbside
