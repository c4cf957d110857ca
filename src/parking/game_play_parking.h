#pragma once
// The parking level's controller: the shared level flow with the parking row, plus
// the level's content: its level objects, its load and the vehicle's start marker.
#include <vector>

#include "state/game_modes.h"
#include "state/level_flow.h"

namespace kerbside {

class GamePlayParking : public LevelFlow {
 public:
  GamePlayParking();
  static void describe(engine::TypeBuilder<GamePlayParking>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static inline bool& iscompleted = run::parking_flags.completed;  // set by contact rules
  static inline bool& isFailed = run::parking_flags.failed;        // cleared on start

  // Wired by the scene (the panels, chances text, tracks and looks are LevelFlow's).
  std::vector<engine::GameObject*> player;  // [0] is the vehicle
  engine::GameObject* Barrel = nullptr;
  engine::GameObject* Box1 = nullptr;
  engine::GameObject* Box2 = nullptr;
  engine::GameObject* Box3 = nullptr;
  std::vector<engine::GameObject*> pos;  // pos[N - 1]: start of level N

  engine::GameObject* playerTag = nullptr;

 private:
  static constexpr int kLevels = modes::kParking.last;
  engine::GameObject* vehicle() const override { return player[0]; }
  void set_up_level(int level) override;
  engine::GameObject* load_of(int level) const;
};

}  // namespace kerbside
