#pragma once
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace kerbside {

class LevelSelection : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<LevelSelection>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static int LevelNo;  // chosen driving level, 1 to 50
};

}  // namespace kerbside
