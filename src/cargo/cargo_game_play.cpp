#include "cargo/cargo_game_play.h"

namespace kerbside {

bool CargoGamePlay::iscompleted = false;
bool CargoGamePlay::isFailed = false;

void CargoGamePlay::describe(engine::TypeBuilder<CargoGamePlay>& t) {
  t.static_field("iscompleted", &iscompleted).static_field("isFailed", &isFailed);
}
KERB_COMPONENT(CargoGamePlay)

}  // namespace kerbside
