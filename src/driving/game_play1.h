#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/render_components.h"
#include "state/level_flow.h"

namespace kerbside {

// The driving scene's game controller: the shared level flow with the driving
// row, plus the level's content (look, fog, level objects, start pose) and the
// control-scheme toggle.
class GamePlay1 : public LevelFlow {
 public:
  GamePlay1();
  static void describe(engine::TypeBuilder<GamePlay1>& t);

  engine::GameObject* player = nullptr;
  std::vector<engine::GameObject*> pos;  // start markers: pos[L-1] for level L

  // Class-level state: lasts for the run, untouched by scene loads.
  static inline bool& iscompleted = run::driving_flags.completed;  // set by contact rules
  static inline bool& isFailed = run::driving_flags.failed;        // cleared on start

  engine::Fog* df = nullptr;        // the scene camera's fog
  std::vector<glm::vec4> fogcolor;  // fog and sky colour, one per look

  // Buttons (Pause, Resume, Next, Replay and Home are LevelFlow's).
  void Levels();
  void controlchange();

  static constexpr int kLooks = 7;
  static constexpr int kTracks = 4;

 private:
  engine::GameObject* vehicle() const override { return player; }
  void created() override;
  void set_up_level(int level) override;

  engine::GameObject* playerTag = nullptr;
};

}  // namespace kerbside
