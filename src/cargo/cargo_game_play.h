#pragma once
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace kerbside {

// The cargo scene's controller, levels 41 to 50: switches on the level's objects,
// places the truck, watches the two flags the contact rules raise and runs the win
// or fail sequence once per scene load. Ads come only through AdsPanel.
class CargoGamePlay : public engine::Component {
 public:
  static constexpr int kFirstLevel = 41;
  static constexpr int kLastLevel = 50;
  static constexpr int kLevels = kLastLevel - kFirstLevel + 1;
  static constexpr int kTracks = 3;

  static void describe(engine::TypeBuilder<CargoGamePlay>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static bool iscompleted;  // set by contact rules, cleared on start
  static bool isFailed;

  // Scene references.
  std::vector<engine::GameObject*> player;   // [0] is the truck
  std::vector<engine::GameObject*> pos;      // start marker per level, [level - 41]
  std::vector<engine::GameObject*> trailer;  // trailer per level, [level - 41]
  std::vector<engine::GameObject*> Lvl;      // Lvl[41] … Lvl[50]
  std::vector<engine::GameObject*> lvlimg;   // lvlimg[41] … lvlimg[50]
  engine::GameObject* FailPanel = nullptr;
  engine::GameObject* CompletePanel = nullptr;
  engine::GameObject* PausePanel = nullptr;
  engine::GameObject* handmovingpanel = nullptr;
  engine::GameObject* Controlbtnzpanel = nullptr;
  engine::GameObject* AdsPanel = nullptr;
  engine::Text* RemainingChances = nullptr;
  std::vector<engine::AudioSource*> _audio;
  engine::GameObject* Barrel = nullptr;
  engine::GameObject* Box1 = nullptr;
  engine::GameObject* Box2 = nullptr;
  engine::GameObject* Box3 = nullptr;

  void awake() override;
  void start() override;
  void update(float dt) override;

  // Buttons.
  void Pause();
  void Resume();
  void Replay();
  void Next();
  void Home();

  // Timed routines, started by name.
  engine::Routine GameCompleted();
  engine::Routine GameFailed();
  engine::Routine LoadAd();
  engine::Routine LoadAd1();
  engine::Routine LoadAd2();

 private:
  static bool is_cargo_level(int level) { return level >= kFirstLevel && level <= kLastLevel; }
  engine::GameObject* load_for(int level) const;
  engine::AudioSource& track() const { return *_audio[adio]; }
  void set_truck_kinematic(bool kinematic);

  bool checkCF = false;
  engine::GameObject* playerTag = nullptr;
  int adio = 0;
};

}  // namespace kerbside
