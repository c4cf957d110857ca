#include "frontend/main_menu.h"

namespace kerbside {

int MainMenu::LevelNo = 0;
int MainMenu::counter = 0;
bool MainMenu::forsound = false;

void MainMenu::describe(engine::TypeBuilder<MainMenu>& t) {
  t.static_field("LevelNo", &LevelNo)
      .static_field("counter", &counter)
      .static_field("forsound", &forsound);
}
KERB_COMPONENT(MainMenu)

}  // namespace kerbside
