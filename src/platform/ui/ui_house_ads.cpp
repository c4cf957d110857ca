/*
 * Copies the ad service's state into a few flags on each update, then draws and answers input from
 * those flags alone. The interstitial takes precedence: while it is up, no banner is drawn and
 * every click and key is claimed. Drawing and hit testing take a banner's place from the same
 * helper, so they agree as long as both are given the same mapping. The drawing helpers are static
 * and hold no state.
 */
#include "platform/ui/ui_house_ads.h"

#include <algorithm>

#include "platform/services/ads.h"

namespace engine {

namespace {
constexpr double kInterstitialMax = 5.0;  // seconds the house interstitial stays at most
}  // namespace

void HouseAds::update(const Ads& ads, double now) {
  // The service's count is compared with the last one seen, so an interstitial appears once per
  // rise. A count going from 2 to 5 between two updates still gives one, and a rise while one is
  // up restarts its time.
  if (ads.interstitials_shown() > interstitials_seen_) {
    interstitials_seen_ = ads.interstitials_shown();
    interstitial_ = true;
    interstitial_since_ = now;
  }
  // Raised at 10.0, it goes at the first update whose clock reads 15.0 or more; nothing closes it
  // between updates but input.
  if (interstitial_ && now - interstitial_since_ >= kInterstitialMax) interstitial_ = false;
  banner_tl_ = ads.top_left_shown();
  banner_tr_ = ads.top_right_shown();
  banner_bl_ = ads.bottom_left_shown();
}

void HouseAds::draw(UiCanvas& canvas, const Layout& mapping, float dim) {
  if (interstitial_) {
    draw_interstitial(canvas, mapping);  // it covers everything, banners too
    return;
  }
  // The veil is drawn over each banner after its content, within the banner's own rectangle. A dim
  // of 0 adds no quad at all.
  const glm::vec4 veil(0.0f, 0.0f, 0.0f, std::clamp(dim, 0.0f, 1.0f));
  const bool shown[3] = {banner_tl_, banner_tr_, banner_bl_};
  for (int slot = 0; slot < 3; ++slot) {
    if (!shown[slot]) continue;
    const ScreenRect r = banner_rect(mapping, slot);
    // Slots 0 and 1 are the wide strips at the top; slot 2 is the taller box at the bottom left,
    // which has its own artwork.
    if (slot < 2)
      draw_banner(canvas, mapping, r);
    else
      draw_rectangle_ad(canvas, mapping, r);
    if (veil.a > 0.0f) canvas.rect(r, veil);
  }
}

bool HouseAds::click(const Layout& mapping, float x, float y) {
  if (interstitial_) {
    interstitial_ = false;  // any click closes it, the × or not: the click is the ad's
    return true;
  }
  // The flag is tested before the rectangle, so a corner whose banner is hidden lets the click
  // through. A click on a banner is claimed but leaves it up.
  return (banner_tl_ && banner_rect(mapping, 0).contains(x, y)) ||
         (banner_tr_ && banner_rect(mapping, 1).contains(x, y)) ||
         (banner_bl_ && banner_rect(mapping, 2).contains(x, y));
}

bool HouseAds::key(const std::string& key) {
  // False hands the key on to the rest of the interface; while the interstitial is up even keys
  // that do nothing are swallowed.
  if (!interstitial_) return false;
  if (same_key(key, "Escape")) interstitial_ = false;
  return true;
}

// Banner slots sit in the window's corners, sized like the canvas.
ScreenRect HouseAds::banner_rect(const Layout& mapping, int slot) {
  // With a scale of 1.5 in a 1920×1080 window, slot 1 starts at x = 1920 - 480 = 1440 and slot 2
  // at y = 1080 - 375 = 705.
  const float k = mapping.scale(), w = static_cast<float>(mapping.width()),
              h = static_cast<float>(mapping.height());
  if (slot == 0) return {0.0f, 0.0f, 320.0f * k, 50.0f * k};
  if (slot == 1) return {w - 320.0f * k, 0.0f, 320.0f * k, 50.0f * k};
  return {0.0f, h - 250.0f * k, 300.0f * k, 250.0f * k};
}
ScreenRect HouseAds::close_rect(const Layout& mapping) {
  // Only places the drawn mark; click does not consult it.
  const float s = 56.0f * mapping.scale();
  return {static_cast<float>(mapping.width()) - s - 16.0f * mapping.scale(),
          16.0f * mapping.scale(), s, s};
}

void HouseAds::draw_banner(UiCanvas& canvas, const Layout& mapping, const ScreenRect& r) {
  const float k = mapping.scale();
  canvas.rect(r, glm::vec4(0.07f, 0.09f, 0.13f, 0.96f));
  canvas.rect({r.x, r.y + r.h - 2.0f * k, r.w, 2.0f * k}, glm::vec4(1.0f, 0.82f, 0.25f, 1.0f));
  canvas.rect({r.x + 6 * k, r.y + 6 * k, 26 * k, 16 * k}, glm::vec4(1.0f, 0.82f, 0.25f, 1.0f),
              3 * k);
  canvas.text("AD", {r.x + 6 * k, r.y + 6 * k, 26 * k, 16 * k}, 12 * k,
              glm::vec4(0.07f, 0.09f, 0.13f, 1), "center", true);
  // The caption starts after the tag (6 + 26 + 6 = 38) and is 44 narrower than the strip, which
  // leaves 6 free at the right.
  canvas.text("Kerbside \xe2\x80\x94 more games", {r.x + 38 * k, r.y, r.w - 44 * k, r.h}, 22 * k,
              glm::vec4(1.0f), "center", true);
}

void HouseAds::draw_rectangle_ad(UiCanvas& canvas, const Layout& mapping, const ScreenRect& r) {
  const float k = mapping.scale();
  canvas.rect(r, glm::vec4(0.07f, 0.09f, 0.13f, 0.96f));
  canvas.rect({r.x, r.y, r.w, 4 * k}, glm::vec4(1.0f, 0.82f, 0.25f, 1.0f));
  canvas.text("AD", {r.x + 8 * k, r.y + 10 * k, 30 * k, 18 * k}, 13 * k,
              glm::vec4(1.0f, 0.82f, 0.25f, 1), "left", true);
  canvas.text("KERBSIDE", {r.x, r.y + 40 * k, r.w, 50 * k}, 38 * k,
              glm::vec4(1.0f, 0.82f, 0.25f, 1), "center", true);
  canvas.text("More games from the Kerbside garage",
              {r.x + 20 * k, r.y + 95 * k, r.w - 40 * k, 60 * k}, 20 * k,
              glm::vec4(0.85f, 0.9f, 0.95f, 1), "center", false);
  // Insets of 60 on both sides centre the button: 180 wide in a box of 300.
  const ScreenRect cta{r.x + 60 * k, r.y + 170 * k, r.w - 120 * k, 48 * k};
  canvas.rect(cta, glm::vec4(0.18f, 0.62f, 0.36f, 1), 10 * k);
  canvas.text("Play free", cta, 22 * k, glm::vec4(1.0f), "center", true);
}

void HouseAds::draw_interstitial(UiCanvas& canvas, const Layout& mapping) {
  const float k = mapping.scale();
  const ScreenRect all{0, 0, static_cast<float>(mapping.width()),
                       static_cast<float>(mapping.height())};
  // Painted back to front, starting with an opaque fill that hides the whole window.
  canvas.rect(all, glm::vec4(0.03f, 0.04f, 0.06f, 1.0f));
  // The card is placed in layout units through map, while offsets inside it are already window
  // pixels and so are multiplied by k.
  const ScreenRect card = mapping.map({240, 130, 800, 460});
  canvas.rect(card, glm::vec4(0.10f, 0.14f, 0.21f, 1.0f), 24 * k);
  canvas.text("KERBSIDE", {card.x, card.y + 50 * k, card.w, 110 * k}, 96 * k,
              glm::vec4(1.0f, 0.82f, 0.25f, 1), "center", true);
  canvas.text("More games from the Kerbside garage", {card.x, card.y + 180 * k, card.w, 50 * k},
              34 * k, glm::vec4(0.9f, 0.93f, 0.97f, 1), "center", false);
  const ScreenRect cta{card.cx() - 170 * k, card.y + 290 * k, 340 * k, 90 * k};
  canvas.rect(cta, glm::vec4(0.18f, 0.62f, 0.36f, 1), 18 * k);
  canvas.text("Play free", cta, 38 * k, glm::vec4(1.0f), "center", true);
  canvas.text("Advertisement", mapping.map({240, 610, 800, 40}), 22 * k,
              glm::vec4(0.6f, 0.65f, 0.7f, 1), "center", false);
  const ScreenRect x = close_rect(mapping);
  canvas.circle(x.cx(), x.cy(), x.w * 0.5f, glm::vec4(1, 1, 1, 0.16f));
  canvas.text("\xc3\x97", x, x.h * 0.8f, glm::vec4(1.0f), "center", false);
}

}  // namespace engine
