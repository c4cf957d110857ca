#pragma once
#include "platform/core/component.h"

namespace kerbside {

// On the cargo truck: reaching the goal wins the level, meeting a load in a trigger
// contact loses it. It only raises the controller's flags; a hazard costs a star
// and rumbles.
class Player1 : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<Player1>& t);
  void start() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_collision_enter(engine::GameObject& other) override;

 private:
  void hit();
};

}  // namespace kerbside
