/*
 * Runs the main menu as a set of panels switched on and off. Play leads through an ad pause to the
 * mode panel, a mode opens its level grid, and a level button ends in launch, which records the
 * level and starts the routine that loads the scene for that mode. The music choice is held both
 * in a saved setting, read when the menu starts, and in a static flag, read when the exit dialog
 * closes. The timed steps are coroutines, so the menu keeps updating while they wait.
 */
#include "frontend/main_menu.h"

#include <utility>

#include "frontend/web_links.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/level_buttons.h"
#include "state/scene_names.h"
#include "state/session.h"

namespace kerbside {

// True once the music has been switched off. Being static, it survives a scene load.
bool MainMenu::forsound = false;

namespace {

using menu_levels::kLevels;
using menu_levels::Mode;

// The operation is named after the level number in the row, but its handler is chosen by the row's
// position counted from 1. Reordering kLevels therefore changes which handler a name gets.
template <std::size_t... I>
void add_level_ops(engine::TypeBuilder<MainMenu>& t, std::index_sequence<I...>) {
  (t.op(level_button_op(kLevels[I].number), &MainMenu::Level<static_cast<int>(I) + 1>), ...);
}

// Gives describe the level numbers that have a lock object; rows not marked as locked get no
// entry.
std::vector<int> lock_numbers() {
  std::vector<int> out;
  for (const auto& lv : kLevels)
    if (lv.locked) out.push_back(lv.number);
  return out;
}

}  // namespace

void MainMenu::describe(engine::TypeBuilder<MainMenu>& t) {
  t.field("ExitPanel", &MainMenu::ExitPanel)
      .field("MainMenuPanel", &MainMenu::MainMenuPanel)
      .field("music", &MainMenu::music)
      .field("on", &MainMenu::on)
      .field("off", &MainMenu::off)
      .static_field("counter", &counter)
      .static_field("forsound", &forsound)
      .field("ModesPanel", &MainMenu::ModesPanel)
      .field("levelsPanel", &MainMenu::levelsPanel)
      .field("AdsPanel", &MainMenu::AdsPanel)
      .field("Loading", &MainMenu::Loading)
      .field("levelpanel2", &MainMenu::levelpanel2)
      .family("l", lock_numbers(), &MainMenu::l)
      .static_field("LevelNo", &LevelNo);
  t.op("Play", &MainMenu::Play)
      .routine("modedelay", &MainMenu::modedelay)
      .op("Parking", &MainMenu::Parking)
      .op("Cargo", &MainMenu::Cargo)
      .op("mode_back", &MainMenu::mode_back)
      .op("Exitbutton", &MainMenu::Exitbutton)
      .op("No", &MainMenu::No)
      .op("Yes", &MainMenu::Yes)
      .op("MusicOn", &MainMenu::MusicOn)
      .op("MusicOff", &MainMenu::MusicOff)
      .op("RateUs", &MainMenu::RateUs)
      .op("PrivacyPolicy", &MainMenu::PrivacyPolicy)
      .op("BusAdBtn", &MainMenu::BusAdBtn);
  add_level_ops(t, std::make_index_sequence<menu_levels::kCount>{});
  t.routine("Scene1", &MainMenu::Scene1)
      .routine("Scene2", &MainMenu::Scene2)
      .op("Parking_Levels_Back", &MainMenu::Parking_Levels_Back)
      .op("Cargo_Levels_Back", &MainMenu::Cargo_Levels_Back);
}
KERB_COMPONENT(MainMenu)

// The lock display reads 48 keys every frame: resolve them once.
void MainMenu::awake() {
  level_keys_ = keys::resolve_level_keys(engine().settings());
}

void MainMenu::start() {
  auto& eng = engine();
  enter_scene(eng, Screen::stays_on);
  // Every run begins with the music on, whatever the last run chose.
  if (counter == 0) eng.settings().set(keys::Music, 0);
  off->set_active(true);
  on->set_active(false);
  // The stored value is inverted: 1 means silence and 0 means music. The object named off is up
  // while music plays, and the one named on while it does not.
  if (eng.settings().get(keys::Music) == 1) {
    music->set_active(false);
    off->set_active(false);
    on->set_active(true);
  }
  eng.ads().show_top_left();
  eng.ads().show_top_right();
}

// Each grid's first level is open; the others open one by one (keys::open_locks).
void MainMenu::update(float) {
  // Both grids share l, indexed by level number. The range begins one past each mode's first
  // level.
  for (const modes::Mode* m : {&modes::kParking, &modes::kCargo})
    keys::open_locks(engine().settings(), level_keys_, l, m->first + 1, m->last);
}

// ---- main panel and mode panel ------------------------------------------------

void MainMenu::Play() {
  // start resets the music setting while this is 0, so from the first Play onwards a return to the
  // menu keeps the player's choice.
  ++counter;
  AdsPanel->set_active(true);  // over the main panel, which stays up beneath it
  start_routine("modedelay");
}

engine::Routine MainMenu::modedelay() {
  // AdsPanel covers the main panel until 0.1 s after the interstitial is asked for; the mode panel
  // comes up after 2.1 s in all.
  co_await engine::wait(2.0f);
  engine().ads().show_interstitial();
  co_await engine::wait(0.1f);
  AdsPanel->set_active(false);
  MainMenuPanel->set_active(false);
  ModesPanel->set_active(true);
}

void MainMenu::Parking() {
  ModesPanel->set_active(false);
  levelsPanel->set_active(true);
}

void MainMenu::Cargo() {
  ModesPanel->set_active(false);
  levelpanel2->set_active(true);
}

void MainMenu::mode_back() {
  ModesPanel->set_active(false);
  MainMenuPanel->set_active(true);
}

// ---- exit dialog ----------------------------------------------------------------

void MainMenu::Exitbutton() {
  // Mutes all sound, not just the music, while the dialog is up. No has to undo it, as nothing
  // else in this class sets the master volume.
  engine().audio().set_master_volume(0.0f);
  MainMenuPanel->set_active(false);
  ExitPanel->set_active(true);
  engine().ads().show_bottom_left();
}

void MainMenu::No() {
  // The volume is rebuilt from the flag, not from a remembered level: 0 if the music was switched
  // off, otherwise full.
  engine().audio().set_master_volume(forsound ? 0.0f : 1.0f);
  ExitPanel->set_active(false);
  MainMenuPanel->set_active(true);
  engine().ads().hide_bottom_left();
}

void MainMenu::Yes() {
  // Written before quit, since nothing is sure to run after it. It puts back to 0 the control
  // scheme that GamePlay1 toggles.
  engine().settings().set(keys::Control, 0);
  engine().device().quit();
}

// ---- music toggle -----------------------------------------------------------------

void MainMenu::MusicOn() {
  // The flag, the setting and the three objects must change together, or the exit dialog and the
  // next start of the menu would disagree about the sound.
  forsound = false;
  engine().settings().set(keys::Music, 0);
  music->set_active(true);  // its source plays whenever the object is up
  off->set_active(true);
  on->set_active(false);
}

void MainMenu::MusicOff() {
  // Leaves the objects just as start does when it finds a stored 1.
  forsound = true;
  engine().settings().set(keys::Music, 1);
  music->set_active(false);
  off->set_active(false);
  on->set_active(true);
}

// ---- web links ------------------------------------------------------------------

void MainMenu::open_link(const char* config_key) {
  // Callers pass a configuration key, not an address, so a link can change without a change here.
  engine().device().open_url(engine().config().text(config_key));
}

void MainMenu::RateUs() {
  open_link(web_links::RateUs);
}
void MainMenu::PrivacyPolicy() {
  open_link(web_links::PrivacyPolicy);
}
void MainMenu::BusAdBtn() {
  open_link(web_links::MoreGames);
}

// ---- level grids and launch -------------------------------------------------------

void MainMenu::launch(const menu_levels::MenuLevel& level) {
  // The mode settles both the grid to hide and the routine to start; whatever is not parking is
  // treated as cargo.
  const bool parking = level.mode == Mode::parking;
  (parking ? levelsPanel : levelpanel2)->set_active(false);
  AdsPanel->set_active(true);
  start_routine(parking ? "Scene1" : "Scene2");
  // The routine is already started here, but it waits 4 s before loading the scene, so the level
  // is recorded well before then.
  LevelNo = level.number;
  engine().settings().set(keys::Number, level.number);
}

engine::Routine MainMenu::Scene1() {
  // A plain function that hands on the coroutine made by load_after_loading. launch starts
  // routines by name, so each scene has its own named wrapper.
  return load_after_loading(scenes::GamePlayParking);
}
engine::Routine MainMenu::Scene2() {
  return load_after_loading(scenes::CargoGamePlay);
}

// Two seconds of ad interlude, then two of loading panel, then the game scene. A
// launch is not cut short: a reload asked for meanwhile waits for its end.
engine::Routine MainMenu::load_after_loading(const char* scene_name) {
  // hold is a local of the coroutine and so lasts through the waits. scene_name is only a pointer
  // and must stay valid just as long, as the scene constants passed here do.
  const auto hold = engine().hold_rebuilds();
  co_await engine::wait(2.0f);
  AdsPanel->set_active(false);
  Loading->set_active(true);
  engine().ads().show_interstitial();
  co_await engine::wait(2.0f);
  engine().ads().hide_top_left();
  engine().load_scene(scene_name);
}

void MainMenu::Parking_Levels_Back() {
  // Leaves LevelNo and the stored number alone: they change only in launch, when a level is
  // picked.
  levelsPanel->set_active(false);
  ModesPanel->set_active(true);
}

void MainMenu::Cargo_Levels_Back() {
  levelpanel2->set_active(false);
  ModesPanel->set_active(true);
}

}  // namespace kerbside
