/*
 * Takes the player from the driving level grid to the loaded scene. describe registers one
 * operation per button, each a template instance that passes its number to choose. choose swaps
 * the panels, records the level and starts Scene1, which times the two panels and loads the game.
 * The locks are refreshed every frame through keys resolved once in start.
 */
#include "driving/level_selection.h"

#include <string>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/level_buttons.h"
#include "state/scene_names.h"
#include "state/session.h"

namespace kerbside {

namespace {

template <int... I>
void add_level_buttons(engine::TypeBuilder<LevelSelection>& t, std::integer_sequence<int, I...>) {
  (t.op(level_button_op(I + 1), &LevelSelection::level_button<I + 1>), ...);
}

}  // namespace

void LevelSelection::describe(engine::TypeBuilder<LevelSelection>& t) {
  t.field("levelsPanel", &LevelSelection::levelsPanel)
      .field("loading", &LevelSelection::loading)
      .field("music", &LevelSelection::music)
      .family("l", engine::range(2, kButtons), &LevelSelection::l)
      .field("AdsPanel", &LevelSelection::AdsPanel)
      .op("Back", &LevelSelection::Back)
      .routine("Scene1", &LevelSelection::Scene1)
      .static_field("LevelNo", &LevelNo);
  add_level_buttons(t, std::make_integer_sequence<int, kButtons>{});
}
KERB_COMPONENT(LevelSelection)

void LevelSelection::start() {
  enter_scene(engine());
  music->set_active(music_on(engine().settings()));
  level_keys_ = keys::resolve_level_keys(engine().settings());
}

void LevelSelection::update(float) {
  // Starts at 2 because level 1 has no lock in l.
  keys::open_locks(engine().settings(), level_keys_, l, 2, kButtons);
}

void LevelSelection::choose(int n) {
  levelsPanel->set_active(false);
  AdsPanel->set_active(true);
  start_routine("Scene1");
  // Set after the routine has started, yet in time: Scene1 waits 3.1 s before it loads the scene.
  LevelNo = n;
  engine().settings().set(keys::Number, n);
}

// A launch is not cut short: a reload asked for meanwhile waits for its end.
engine::Routine LevelSelection::Scene1() {
  const auto hold = engine().hold_rebuilds();
  co_await engine::wait(1.0);
  co_await engine::wait(0.1);
  AdsPanel->set_active(false);
  loading->set_active(true);
  co_await engine::wait(2.0);
  engine().load_scene(scenes::GamePlay);
}

void LevelSelection::Back() {
  engine().load_scene(scenes::MainMenu);
}

}  // namespace kerbside
