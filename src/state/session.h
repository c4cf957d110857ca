#pragma once
// Small steps the three game controllers share when they leave a level.
namespace engine {
class Ads;
class Engine;
class Settings;
}  // namespace engine

namespace kerbside {

// "Music" 0 (or never written) means the music is on.
bool music_on(engine::Settings& settings);
// The log line a controller's Home writes: "Prefs Value::" and the stored "Music".
void log_music_choice(engine::Engine& engine);
// Leaving a game for the menu: hide top-left, top-right and bottom-left, in that order.
void hide_banners(engine::Ads& ads);

}  // namespace kerbside
