#pragma once
// Gates to drive through in order on the way to the flag. Each gate is two posts
// with a banner over the road and a volume between them (a DrivingGate); the
// level's GateRun keeps count. Only the next gate's volume is on, so driving
// through a later one first counts for nothing, and the flag's volume stays off
// until the last gate is through: the finish comes only after every gate.
//
// The next gate's banner is yellow, those still to come white, those passed green;
// the HUD line (GateRun.label) says which gate is next, and the guide arrow points
// at the next gate while there is one (its GoalArrow.first_type names DrivingGate).
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace kerbside {

class DrivingGate : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<DrivingGate>& t);
  int order = 0;  // 1 for the first gate along the way, then 2, …

  void on_trigger_enter(engine::GameObject& other) override;
};

class GateRun : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<GateRun>& t);

  std::vector<engine::GameObject*> gates;  // each gate's volume, in order
  engine::GameObject* finish = nullptr;    // the flag: its volume opens after the last gate
  engine::GameObject* label = nullptr;     // a HUD Text: "GATE 2 OF 3"

  void start() override;
  void on_disable() override;

  // A gate's volume was entered: it counts only when it is the next one.
  void entered(const DrivingGate& gate);
  int passed() const { return next_; }

 private:
  void show();
  int next_ = 0;  // gates passed so far
};

}  // namespace kerbside
