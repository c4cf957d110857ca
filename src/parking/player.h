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

  // The rules themselves, which the driving vehicle shares: they raise the flags
  // they are given. A new vehicle starts with two chances.
  static void reset_chances();
  static void trigger_rules(engine::GameObject& vehicle, engine::GameObject& other, bool& completed,
                            bool& failed);
  static void collision_rules(engine::GameObject& vehicle, engine::GameObject& other, bool& failed);

 private:
  static void hazard(engine::GameObject& vehicle, engine::GameObject& other, bool tint,
                     bool& failed);
};

}  // namespace kerbside
