#pragma once
// Steps the game controllers share: the per-frame test of their flags, the end of
// their panel sequences, and leaving a level.
#include "platform/core/routine.h"

namespace engine {
class Ads;
class Engine;
class GameObject;
class Settings;
}  // namespace engine

namespace kerbside {

enum class LevelEnd { none, failed, completed };
// The per-frame test of a controller's flags: failure first, then completion, each
// acted on only while the latch is armed; the first flag seen disarms it, so a frame
// with both ends in failure and later flags are ignored until the scene reloads.
LevelEnd check_level_end(bool failed, bool completed, bool& latch);

// The last step of the parking and cargo pause, complete and fail sequences: a
// second later the ad panel goes, `panel` comes up and the game is frozen.
engine::Routine ad_then_panel(engine::Engine& engine, engine::GameObject* ads,
                              engine::GameObject* panel);

// "Music" 0 (or never written) means the music is on.
bool music_on(const engine::Settings& settings);
// The log line a controller's Home writes: "Prefs Value::" and the stored "Music".
void log_music_choice(engine::Engine& engine);
// Leaving a game for the menu: hide top-left, top-right and bottom-left, in that order.
void hide_banners(engine::Ads& ads);

// What a scene's components do as it comes up: the clock runs at full speed (the
// scene left may have frozen it), and with Screen::stays_on (where a level is
// played, and the menu) the screen is kept from sleeping.
enum class Screen { as_it_is, stays_on };
void enter_scene(engine::Engine& engine, Screen screen = Screen::as_it_is);

}  // namespace kerbside
