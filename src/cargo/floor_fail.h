#pragma once
#include "platform/core/component.h"

namespace kerbside {

// A floor sensor: a load ("Box") that reaches it has fallen off. As a trigger
// volume it fails the parking level as well, so the same sensor serves in both
// scenes; as a solid floor it fails the cargo level only.
class FloorFail : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<FloorFail>& t);
  void start() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_collision_enter(engine::GameObject& other) override;

 private:
  void load_down();
};

}  // namespace kerbside
