#pragma once
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace kerbside {

class Store : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<Store>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static int Counter;  // the store entry shown, from 0
};

}  // namespace kerbside
