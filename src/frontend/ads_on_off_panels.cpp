/*
 * Turns an object's enable and disable callbacks into ad calls; the interstitial has no matching
 * hide, so disabling takes back only the two banners.
 */
#include "frontend/ads_on_off_panels.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace kerbside {

void AdsOnOffPanels::describe(engine::TypeBuilder<AdsOnOffPanels>&) {}
KERB_COMPONENT(AdsOnOffPanels)

void AdsOnOffPanels::on_enable() {
  auto& ads = engine().ads();
  ads.show_top_left();
  ads.show_bottom_left();
  ads.show_interstitial();
}

void AdsOnOffPanels::on_disable() {
  auto& ads = engine().ads();
  ads.hide_top_left();
  ads.hide_bottom_left();
}

}  // namespace kerbside
