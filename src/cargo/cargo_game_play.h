#pragma once
#include <vector>

#include "state/game_modes.h"
#include "state/level_flow.h"

namespace kerbside {

// The cargo scene's controller, levels 41 to 50: the shared level flow with the
// cargo row, plus the level's content: its objects, its load, its trailer and the
// truck's start marker. Ads come only through AdsPanel.
class CargoGamePlay : public LevelFlow {
 public:
  static constexpr int kFirstLevel = modes::kCargo.first;
  static constexpr int kLastLevel = modes::kCargo.last;
  static constexpr int kLevels = kLastLevel - kFirstLevel + 1;
  static constexpr int kTracks = 3;

  CargoGamePlay();
  static void describe(engine::TypeBuilder<CargoGamePlay>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static inline bool& iscompleted = run::cargo_flags.completed;  // set by contact rules
  static inline bool& isFailed = run::cargo_flags.failed;        // cleared on start

  // Scene references (the panels, chances text and tracks are LevelFlow's).
  std::vector<engine::GameObject*> player;   // [0] is the truck
  std::vector<engine::GameObject*> pos;      // start marker per level, [level - 41]
  std::vector<engine::GameObject*> trailer;  // trailer per level, [level - 41]
  engine::GameObject* Barrel = nullptr;
  engine::GameObject* Box1 = nullptr;
  engine::GameObject* Box2 = nullptr;
  engine::GameObject* Box3 = nullptr;

 private:
  void awake() override;
  engine::GameObject* vehicle() const override { return player[0]; }
  void set_up_level(int level) override;
  engine::GameObject* load_for(int level) const;

  engine::GameObject* playerTag = nullptr;
};

}  // namespace kerbside
