// Scenario lines for the best drive's ghost:
//   expect ghost shown [REF DISTANCE [TRAILER]]
//                                       a ghost drives in the level (and its vehicle is
//                                       within DISTANCE metres of REF, its trailer of
//                                       TRAILER)
//   expect ghost faded                  the ghost's drive is over, and it has faded away
//   expect ghost note REF               REF reads the ghost's time as the player's too (the
//                                       same drive again): "You 11.2 s · Ghost 11.2 s"
//   expect ghost hidden                 no ghost drives in the level
//   ghost alter NAME build TEXT | hash  the records' track ghosts/NAME as if of another
//                                       build, or of the level's file before an edit
#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/headless/scenario_context.h"
#include "platform/scenario/scenario_commands.h"
#include "platform/ui/ui.h"
#include "state/ghosts.h"
#include "state/level_flow.h"

namespace kerbside {

namespace {

using engine::scenario_fail;

const ghosts::Ghost* shown(engine::ScenarioContext& s) {
  for (const ghosts::Ghost* g : s.scene().all<ghosts::Ghost>())
    if (g->game_object().active()) return g;
  return nullptr;
}

void expect_ghost(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  const ghosts::Ghost* g = shown(s);
  // Why none drives, as far as the records tell.
  const auto absent = [&s] {
    std::string why = "no level running";
    for (const LevelFlow* flow : s.scene().all<LevelFlow>())
      why = ghosts::usable(s.eng(), s.scene().name(), flow->level(), &why)
                ? "a track is kept, but the ghost is switched off or the drive is shown"
                : why;
    return "none: " + why;
  };
  if (a[0] == "faded" && a.size() == 1) {
    if (!g) scenario_fail("a ghost at the end of its drive", absent());
    if (g->drawn() > 0.0f)
      scenario_fail("the ghost faded away", "drawn at " + engine::scenario_fmt(g->drawn()));
    return;
  }
  if (a[0] == "note" && a.size() == 2) {
    if (!g) scenario_fail("a ghost", absent());
    const std::string t = ghosts::seconds_text(g->track().seconds);
    const std::string want = "You " + t + " · Ghost " + t;
    const std::string& got = s.component_on<engine::Text>(s.ref(a[1]), "Text").text;
    if (got != want) scenario_fail("\"" + want + "\"", "\"" + got + "\"");
    return;
  }
  if (a[0] == "hidden" && a.size() == 1) {
    if (g)
      scenario_fail("no ghost", "a ghost of " + g->track().scene + " level " +
                                    std::to_string(g->track().level));
    return;
  }
  if (a[0] != "shown" || a.size() == 2)
    scenario_fail("expect ghost shown [REF DISTANCE [TRAILER]] | faded | note REF | hidden", a[0]);
  if (!g) scenario_fail("a ghost driving", absent());
  if (g->drawn() <= 0.0f) scenario_fail("a ghost driving", "one faded away at its drive's end");
  if (a.size() == 1) return;
  const double most = engine::scenario_number(a[2]);
  for (int part = 0; part < static_cast<int>(a.size()) - 2; ++part) {
    const std::string& what = a[part == 0 ? 1 : 3];
    const engine::GameObject* drawn = g->part(part);
    if (!drawn) scenario_fail("the ghost's " + std::string(part ? "trailer" : "vehicle"), "none");
    const double d = glm::length(drawn->position() - s.ref(what).position());
    if (!(d <= most))
      scenario_fail("the ghost within " + a[2] + " m of " + what, engine::scenario_fmt(d) + " m");
  }
}

void ghost_line(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  if (a[0] != "alter" || a.size() < 3) scenario_fail("ghost alter NAME build TEXT | hash", a[0]);
  const engine::Bytes* bytes = s.eng().records().blob(ghosts::kRecords, a[1]);
  if (!bytes) scenario_fail("a ghost's track kept as ghosts/" + a[1], "none");
  std::string why;
  std::optional<ghosts::Track> t = ghosts::decode(*bytes, &why);
  if (!t) scenario_fail("a ghost's track", why);
  if (a[2] == "build" && a.size() == 4)
    t->build = a[3];
  else if (a[2] == "hash" && a.size() == 3)
    t->level_hash ^= 1;
  else
    scenario_fail("build TEXT or hash", a[2]);
  s.eng().records().set_blob(ghosts::kRecords, a[1], ghosts::encode(*t));
}

const engine::ScenarioCommand kRows[] = {
    {"expect", "ghost", "expect ghost shown [REF DISTANCE [TRAILER]] | faded | note REF | hidden",
     1, 4, expect_ghost},
    {"", "ghost", "ghost alter NAME build TEXT | hash", 3, 4, ghost_line},
};
[[maybe_unused]] const bool registered = engine::register_scenario_commands(kRows);

}  // namespace

}  // namespace kerbside
