// Scenario line for a press that lands on nothing:
//   touch          a key press or tap of the player's that no button takes
#include "platform/headless/scenario_context.h"
#include "platform/scenario/scenario_commands.h"

namespace engine {

namespace {

void touch(ScenarioContext& s, const ScenarioArgs&) {
  s.eng().player_touched();
}

const ScenarioCommand kRows[] = {{"", "touch", "touch", 0, 0, touch}};
[[maybe_unused]] const bool registered = register_scenario_commands(kRows);

}  // namespace

}  // namespace engine
