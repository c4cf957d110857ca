// Scenario lines for the autopilot:
//   autopilot [SECONDS]          drive the loaded level until it ends or the time is up
//   expect autopilot completed   that drive won the level, every load still aboard
#include <cmath>
#include <cstdio>

#include "platform/autopilot/autopilot.h"
#include "platform/headless/headless_runtime.h"
#include "platform/headless/scenario_commands.h"

namespace engine {

namespace {

constexpr double kDefaultSeconds = 120.0;

void autopilot_drive(ScenarioContext& s, const ScenarioArgs& a) {
  const double seconds = a.empty() ? kDefaultSeconds : scenario_seconds(a[0]);
  if (!(seconds > 0)) scenario_fail("a time in seconds above 0", a[0]);
  s.scene();
  s.reserve_frames(std::llround(seconds / kHeadlessFrame));
  const autopilot::Report r = autopilot::drive(s.eng(), seconds, kHeadlessFrame);
  s.results["autopilot"] = r.summary();
  s.results["autopilot completed"] = r.completed && r.loads_kept ? "yes" : "no";
  if (s.options().verbose) {
    for (const std::string& line : r.trace) std::printf("%s\n", line.c_str());
    std::printf("%s\n", r.summary().c_str());
  }
}

void expect_autopilot(ScenarioContext& s, const ScenarioArgs& a) {
  if (a[0] != "completed") scenario_fail("expect autopilot completed", a[0]);
  const auto it = s.results.find("autopilot completed");
  if (it == s.results.end())
    scenario_fail("a level driven by the autopilot", "no autopilot line before");
  if (it->second != "yes")
    scenario_fail("the level completed with its load aboard", s.results["autopilot"]);
}

const ScenarioCommand kRows[] = {
    {"", "autopilot", "autopilot [SECONDS]", 0, 1, autopilot_drive},
    {"expect", "autopilot", "expect autopilot completed", 1, 1, expect_autopilot},
};
[[maybe_unused]] const bool registered = register_scenario_commands(kRows);

}  // namespace

}  // namespace engine
