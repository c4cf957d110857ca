#pragma once
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace kerbside {

class GamePlay1 : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<GamePlay1>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static bool iscompleted;  // set by contact rules, cleared on start
  static bool isFailed;
};

}  // namespace kerbside
