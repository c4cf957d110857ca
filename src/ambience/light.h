#pragma once
#include "platform/core/component.h"

namespace kerbside {

// Two lights that blink in turn, swapping every 0.2 s of game time.
class light : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<light>& t);

  engine::GameObject* light1 = nullptr;
  engine::GameObject* light2 = nullptr;

  engine::Routine liggg1();
  engine::Routine liggg2();

  void start() override;

  static constexpr double kBlink = 0.2;

 private:
  void show(bool first);
};

}  // namespace kerbside
