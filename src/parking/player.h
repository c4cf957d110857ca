#pragma once
// The parking vehicle's contact rules: a goal volume completes the level, hazards
// cost chances and the second one fails it. They only raise the controller's flags.
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace kerbside {

class Player : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<Player>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static int count;        // hazard contacts since the vehicle started
  static int printChance;  // remaining chances shown on screen

  void start() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_collision_enter(engine::GameObject& other) override;

 private:
  void hazard(engine::GameObject& other, bool tint);
};

}  // namespace kerbside
