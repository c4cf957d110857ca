#pragma once
#include "platform/core/component.h"

namespace kerbside {

// Swaps two looks of one thing while the vehicle is inside the trigger volume.
// No count is kept: the first exit swaps back even if part of the vehicle is
// still inside.
class ContainerTrueFalse : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<ContainerTrueFalse>& t);
  void on_trigger_enter(engine::GameObject& other) override;
  void on_trigger_exit(engine::GameObject& other) override;

  engine::GameObject* container1 = nullptr;  // shown while the vehicle is outside
  engine::GameObject* container2 = nullptr;  // shown while it is inside
};

}  // namespace kerbside
