#pragma once
#include <vector>

#include "platform/core/component.h"
#include "state/keys.h"
#include "state/run_state.h"

namespace kerbside {

// The driving mode's level grid: level N + 1 opens once level N is completed (in
// any mode); a level button shows the ad panel, then the loading panel, then
// loads the driving scene with that level.
class LevelSelection : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<LevelSelection>& t);

  engine::GameObject* levelsPanel = nullptr;
  engine::GameObject* loading = nullptr;
  engine::GameObject* music = nullptr;
  std::vector<engine::GameObject*> l;  // l[2] … l[40]: the locks
  engine::GameObject* AdsPanel = nullptr;

  // Class-level state: lasts for the run, untouched by scene loads.
  static inline int& LevelNo = run::DrivingLevelNo;  // chosen driving level, 1 to 50

  static constexpr int kButtons = 40;  // levels 41 to 50 are reached only by Next

  void Back();
  // Level01 … Level08, Level9, Level10 … Level40 all run this with their number.
  void choose(int n);
  template <int N>
  void level_button() {
    choose(N);
  }

  engine::Routine Scene1();

  void start() override;
  void update(float dt) override;

 private:
  keys::LevelKeys level_keys_{};
};

}  // namespace kerbside
