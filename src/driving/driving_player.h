#pragma once
#include "platform/core/component.h"

namespace kerbside {

// The driving vehicle's contact rules: the parking vehicle's rules (a "Finish"
// volume freezes the vehicle and wins; hazards share the one chances counter that
// every game screen shows, and the second one loses), raising the driving
// controller's flags.
class DrivingPlayer : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<DrivingPlayer>& t);

  void start() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_collision_enter(engine::GameObject& other) override;
};

}  // namespace kerbside
