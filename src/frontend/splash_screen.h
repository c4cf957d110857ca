#pragma once
#include "platform/core/component.h"

namespace kerbside {

// The consent screen the game opens on. Acceptance is not recorded, so every run
// passes through it again.
class SplashScreen : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<SplashScreen>& t);
  void start() override;

  void Accept();
  void PrivacyPolicy();
};

}  // namespace kerbside
