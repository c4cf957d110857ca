#pragma once
// The parking level's controller: sets up the chosen level, watches the flags the
// vehicle's contact rules raise, runs the win, fail and pause sequences and the
// panel buttons.
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/material.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace kerbside {

class GamePlayParking : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<GamePlayParking>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static bool iscompleted;  // set by contact rules, cleared on start
  static bool isFailed;

  // Wired by the scene.
  std::vector<engine::GameObject*> player;  // [0] is the vehicle
  engine::GameObject* CompletePanel = nullptr;
  engine::GameObject* FailPanel = nullptr;
  engine::GameObject* PausePanel = nullptr;
  engine::GameObject* AdsPanel = nullptr;
  engine::GameObject* Controlbtnzpanel = nullptr;
  engine::Text* RemainingChances = nullptr;
  std::vector<engine::AudioSource*> _audio;  // music tracks, at least 3
  std::vector<engine::GameObject*> Lvl;      // Lvl[N], N = 1…40
  std::vector<engine::GameObject*> lvlimg;   // lvlimg[N], N = 1…40
  engine::GameObject* Barrel = nullptr;
  engine::GameObject* Box1 = nullptr;
  engine::GameObject* Box2 = nullptr;
  engine::GameObject* Box3 = nullptr;
  engine::GameObject* handmovingpanel = nullptr;
  std::vector<engine::GameObject*> pos;  // pos[N - 1]: start of level N
  std::vector<engine::Texture> PlaneTex;
  engine::Material* PlaneMat = nullptr;

  // Own state.
  bool checkCF = false;  // armed on start; the first flag seen disarms it
  int adio = 0;          // this visit's music track
  int ind = 0;           // this visit's plane texture
  engine::GameObject* playerTag = nullptr;

  void awake() override;
  void start() override;
  void update(float dt) override;

  void Pause();
  void Resume();
  void Replay();
  void Next();
  void Home();

  engine::Routine GameCompleted();
  engine::Routine GameFailed();
  engine::Routine LoadAd();
  engine::Routine LoadAd1();
  engine::Routine LoadAd2();

 private:
  static constexpr int kLevels = 40;
  engine::GameObject* load_of(int level) const;
  void set_vehicle_kinematic(bool kinematic);
  engine::AudioSource* track() const;
};

}  // namespace kerbside
