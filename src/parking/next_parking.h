#pragma once
// An intermediate parking bay: the vehicle that drives in is held for two seconds
// with a message up, then released, and the next bay of the chain takes over.
#include "platform/core/component.h"

namespace kerbside {

class NextParking : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<NextParking>& t);

  engine::GameObject* Currentparking = nullptr;  // this bay
  engine::GameObject* Nextparking = nullptr;     // the bay that follows
  engine::GameObject* info = nullptr;            // shown while the vehicle is held

  void on_trigger_enter(engine::GameObject& other) override;
  engine::Routine waittt();
};

}  // namespace kerbside
