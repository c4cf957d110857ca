#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/render/render_components.h"
#include "platform/ui/ui.h"

namespace kerbside {

// The driving scene's game controller: sets up the chosen level (look, music,
// level objects, start pose), watches the completion and failure flags every
// frame and runs the end sequences, and answers the pause and result buttons.
class GamePlay1 : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<GamePlay1>& t);

  engine::GameObject* player = nullptr;
  std::vector<engine::GameObject*> Lvl;     // Lvl[1] … Lvl[50]
  std::vector<engine::GameObject*> lvlimg;  // lvlimg[1] … lvlimg[50]
  engine::GameObject* FailPanel = nullptr;
  engine::GameObject* CompletePanel = nullptr;
  engine::GameObject* PausePanel = nullptr;
  engine::GameObject* handmovingpanel = nullptr;
  engine::GameObject* Controlbtnzpanel = nullptr;
  engine::GameObject* AdsPanel = nullptr;

  // Class-level state: lasts for the run, untouched by scene loads.
  static bool iscompleted;  // set by contact rules, cleared on start
  static bool isFailed;

  engine::Text* RemainingChances = nullptr;
  std::vector<engine::AudioSource*> _audio;  // music tracks, at least four
  std::vector<engine::Texture> PlaneTex;     // ground textures, one per look
  engine::Material* PlaneMat = nullptr;
  engine::Fog* df = nullptr;        // the scene camera's fog
  std::vector<glm::vec4> fogcolor;  // fog and sky colour, one per look

  // Buttons.
  void Pause();
  void Resume();
  void Next();
  void Replay();
  void Home();
  void Levels();
  void controlchange();

  // Timed routines.
  engine::Routine GameCompleted();
  engine::Routine GameFailed();
  engine::Routine LoadAd();

  void awake() override;
  void start() override;
  void update(float dt) override;

  static constexpr int kLooks = 7;
  static constexpr int kTracks = 4;

 private:
  engine::AudioSource& track() const { return *_audio[adio]; }
  void set_player_kinematic(bool kinematic);

  bool checkCF = false;
  engine::GameObject* playerTag = nullptr;
  int ind = 0;
  int adio = 0;
  // The ad interlude Pause started; Resume cuts it short if it is still running.
  engine::RoutineId pause_ad_ = 0;
};

}  // namespace kerbside
