#pragma once
#include "platform/core/component.h"

namespace kerbside {

// Put on a panel so the panel brings its ads: while it is up the top-left and
// bottom-left banners show and an interstitial has been asked for; when it goes,
// the two banners go with it. Nothing in the game refers to it.
class AdsOnOffPanels : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<AdsOnOffPanels>& t);
  void on_enable() override;
  void on_disable() override;
};

}  // namespace kerbside
