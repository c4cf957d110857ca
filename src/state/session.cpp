#include "state/session.h"

#include <string>

#include "platform/core/engine.h"
#include "state/keys.h"

namespace kerbside {

bool music_on(engine::Settings& settings) {
  return settings.get(keys::Music) == 0;
}

void log_music_choice(engine::Engine& engine) {
  engine.log().write("Prefs Value::" + std::to_string(engine.settings().get(keys::Music)));
}

void hide_banners(engine::Ads& ads) {
  ads.hide_top_left();
  ads.hide_top_right();
  ads.hide_bottom_left();
}

}  // namespace kerbside
