// Scenario lines for the autopilot:
//   autopilot [SECONDS] [keyboard] [shown]  drive the loaded level until it ends or the
//                                time is up; `keyboard`: through a player's hands on
//                                the keys; `shown`: as the game's "Show me" does (its
//                                map built over the first frames, counted in the
//                                longest frame)
//   expect autopilot completed   that drive won the level, every load still aboard
//   unwinnable SECONDS FRAMES    hold every constant input a player could: throttle 1,
//                                0.5 and -1, each with a steer from -1 to 1 in steps
//                                of 0.05, each from the level's start (the running
//                                scene loaded anew, FRAMES run to settle) for SECONDS
//                                or until the level ends or the vehicle stands still (with
//                                nothing in the level moving on a cycle)
//   expect unwinnable            none of those inputs won the level
#include <cmath>
#include <cstdio>

#include "platform/autopilot/autopilot.h"
#include "platform/headless/headless_runtime.h"
#include "platform/headless/scenario_context.h"
#include "platform/scenario/scenario_commands.h"

namespace engine {

namespace {

constexpr double kDefaultSeconds = 120.0;

void autopilot_drive(ScenarioContext& s, const ScenarioArgs& a) {
  std::size_t numbers = a.size();
  const bool shown = numbers > 0 && a[numbers - 1] == "shown";
  if (shown) --numbers;
  const bool keyboard = numbers > 0 && a[numbers - 1] == "keyboard";
  if (keyboard) --numbers;
  if (numbers > 1) scenario_fail("autopilot [SECONDS] [keyboard] [shown]", a[1]);
  const double seconds = numbers == 0 ? kDefaultSeconds : scenario_seconds(a[0]);
  if (!(seconds > 0)) scenario_fail("a time in seconds above 0", a[0]);
  s.scene();
  s.reserve_frames(std::llround(seconds / kHeadlessFrame));
  const autopilot::Report r = autopilot::drive(s.eng(), seconds, kHeadlessFrame, keyboard, shown);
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

void unwinnable(ScenarioContext& s, const ScenarioArgs& a) {
  const double seconds = scenario_seconds(a[0]);
  if (!(seconds > 0)) scenario_fail("a time in seconds above 0", a[0]);
  const std::int64_t settle = scenario_count(a[1]);
  const std::string scene = s.scene().name();
  int runs = 0, rested = 0, failed = 0;
  double held = 0.0;
  std::string wins;
  for (double throttle : {1.0, 0.5, -1.0})
    for (int i = -20; i <= 20; ++i) {
      VehicleInput in;
      in.throttle = static_cast<float>(throttle);
      in.steer = static_cast<float>(i * 0.05);
      in.brake = false;
      s.eng().input() = VehicleInput{};
      s.eng().load_scene_now(scene);
      for (std::int64_t f = 0; f < settle; ++f) s.eng().frame(kHeadlessFrame);
      const autopilot::Held h = autopilot::hold(s.eng(), in, seconds, kHeadlessFrame);
      ++runs;
      held += h.seconds;
      rested += h.rested;
      failed += h.failed;
      char line[96];
      std::snprintf(line, sizeof line, "%s%g %.2f", wins.empty() ? "" : ", ", throttle, in.steer);
      if (h.completed) wins += line;
      if (s.options().verbose)
        std::printf("  throttle %g steer %.2f: %s after %.1f s\n", throttle, in.steer,
                    h.completed ? "WON"
                    : h.failed  ? "failed"
                    : h.rested  ? "standing still"
                                : "not finished",
                    h.seconds);
      if (s.options().verbose && h.completed) {
        std::printf("    by way of");
        for (const glm::vec3& p : h.route) std::printf(" (%.1f %.1f)", p.x, p.z);
        std::printf("\n");
      }
    }
  char summary[160];
  std::snprintf(summary, sizeof summary,
                "unwinnable: %d inputs, %d ended failed, %d standing still, %.0f s held in all",
                runs, failed, rested, held);
  s.results["unwinnable"] = summary;
  s.results["unwinnable wins"] = wins;
  if (s.options().verbose) std::printf("%s\n", summary);
}

void expect_unwinnable(ScenarioContext& s, const ScenarioArgs&) {
  const auto it = s.results.find("unwinnable wins");
  if (it == s.results.end()) scenario_fail("an unwinnable line before", "none");
  if (!it->second.empty())
    scenario_fail("no constant input wins", "won by throttle, steer " + it->second);
}

const ScenarioCommand kRows[] = {
    {"", "unwinnable", "unwinnable SECONDS SETTLE_FRAMES", 2, 2, unwinnable},
    {"expect", "unwinnable", "expect unwinnable", 0, 0, expect_unwinnable},
    {"", "autopilot", "autopilot [SECONDS] [keyboard] [shown]", 0, 3, autopilot_drive},
    {"expect", "autopilot", "expect autopilot completed", 1, 1, expect_autopilot},
};
[[maybe_unused]] const bool registered = register_scenario_commands(kRows);

}  // namespace

}  // namespace engine
