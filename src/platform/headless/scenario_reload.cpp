// Scenario line for the level designer's reload:
//   reload     the running scene and its level files read again from disk (F5 in the window)
#include "platform/headless/scenario_context.h"
#include "platform/reload/level_reload.h"
#include "platform/scenario/scenario_commands.h"

namespace engine {

namespace {

void reload(ScenarioContext& s, const ScenarioArgs&) {
  s.scene();
  reload_from_disk(s.eng());
}

const ScenarioCommand kRows[] = {{"", "reload", "reload", 0, 0, reload}};
[[maybe_unused]] const bool registered = register_scenario_commands(kRows);

}  // namespace

}  // namespace engine
