#pragma once
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace kerbside {

// The driving vehicle's contact rules. They mirror the parking vehicle's: a
// "Finish" volume freezes the vehicle and wins the level; hazards share the one
// chances counter that every game screen shows, and the second one loses it.
// Only the driving controller's flags are set.
class DrivingPlayer : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<DrivingPlayer>& t);

  void start() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_collision_enter(engine::GameObject& other) override;

  static constexpr int kChances = 2;

 private:
  void hazard(engine::GameObject& other, bool tint);
};

}  // namespace kerbside
