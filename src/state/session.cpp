/*
 * Small steps the controllers share, which keep no state of their own: they work on the caller's
 * latch and on the engine, panels and ads passed in. The clock that ad_then_panel() stops runs
 * again at the next enter_scene().
 */
#include "state/session.h"

#include <string>

#include "platform/core/engine.h"
#include "state/keys.h"

namespace kerbside {

LevelEnd check_level_end(bool failed, bool completed, bool& latch) {
  // A flag that stays raised is not reported twice, so one end starts one result sequence.
  if (!latch) return LevelEnd::none;
  if (failed) {
    latch = false;
    return LevelEnd::failed;
  }
  if (completed) {
    latch = false;
    return LevelEnd::completed;
  }
  return LevelEnd::none;
}

// Both panels are touched only after the wait, so they must outlive it.
engine::Routine ad_then_panel(engine::Engine& engine, engine::GameObject* ads,
                              engine::GameObject* panel) {
  co_await engine::wait(1.0);
  ads->set_active(false);
  panel->set_active(true);
  engine.time().set_scale(0);
}

bool music_on(const engine::Settings& settings) {
  return settings.get(keys::Music) == 0;
}

void log_music_choice(engine::Engine& engine) {
  engine.log().write("Prefs Value::" + std::to_string(engine.settings().get(keys::Music)));
}

void enter_scene(engine::Engine& engine, Screen screen) {
  engine.time().set_scale(1);
  if (screen == Screen::stays_on) engine.device().set_sleep_timeout(engine::SleepTimeout::never);
}

void hide_banners(engine::Ads& ads) {
  ads.hide_top_left();
  ads.hide_top_right();
  ads.hide_bottom_left();
}

}  // namespace kerbside
