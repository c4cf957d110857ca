#pragma once
#include <vector>

#include "frontend/menu_levels.h"
#include "platform/core/component.h"
#include "state/keys.h"
#include "state/run_state.h"

namespace kerbside {

// The menu scene's controller: main panel, mode panel, exit dialog, music toggle,
// web links, the two level grids with their locks, and the timed launch of a level.
class MainMenu : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<MainMenu>& t);

  engine::GameObject* ExitPanel = nullptr;
  engine::GameObject* MainMenuPanel = nullptr;
  engine::GameObject* music = nullptr;
  engine::GameObject* on = nullptr;   // toggle face shown while the music is off
  engine::GameObject* off = nullptr;  // toggle face shown while the music is on

  // Class-level state: lasts for the run, untouched by scene loads.
  static inline int& LevelNo = run::LevelNo;  // chosen parking or cargo level, 1 to 50
  static inline int& counter = run::counter;  // menu left by Play, or a game left by Home
  static bool forsound;                       // the player switched the music off this run

  engine::GameObject* ModesPanel = nullptr;
  engine::GameObject* levelsPanel = nullptr;  // parking grid, levels 1-40
  engine::GameObject* AdsPanel = nullptr;
  engine::GameObject* Loading = nullptr;
  engine::GameObject* levelpanel2 = nullptr;  // cargo grid, levels 41-50
  std::vector<engine::GameObject*> l;         // lock objects l2…l40, l42…l50, by number

  void awake() override;
  void start() override;
  void update(float dt) override;

  void Play();
  engine::Routine modedelay();
  void Parking();
  void Cargo();
  void mode_back();
  void Exitbutton();
  void No();
  void Yes();
  void MusicOn();
  void MusicOff();
  void RateUs();
  void PrivacyPolicy();
  void BusAdBtn();

  // Level01 … Level50: one instance per row of the level table.
  template <int N>
  void Level() {
    launch(menu_levels::level(N));
  }
  engine::Routine Scene1();
  engine::Routine Scene2();
  void Parking_Levels_Back();
  void Cargo_Levels_Back();

 private:
  void launch(const menu_levels::MenuLevel& level);
  engine::Routine load_after_loading(const char* scene_name);
  void open_link(const char* config_key);

  keys::LevelKeys level_keys_{};
};

}  // namespace kerbside
