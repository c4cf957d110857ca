#pragma once
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace kerbside {

class Player : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<Player>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static int count;        // hazard contacts since the vehicle started
  static int printChance;  // remaining chances shown on screen
};

}  // namespace kerbside
