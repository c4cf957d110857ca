#pragma once
// The house ads the ad service's calls show on the desktop: banners in the window's
// corners and a full-screen interstitial, for each one the service chooses to show
// (ads.h), that any click or Escape closes at once and that goes by itself after 5 s.
#include <string>

#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_layout.h"

namespace engine {

class Ads;

class HouseAds {
 public:
  // What the service shows now; `now` is the window's real clock in seconds.
  void update(const Ads& ads, double now);
  // `dim` (0 to 1) darkens the banners, under a panel in front of them.
  void draw(UiCanvas& canvas, const Layout& mapping, float dim = 0.0f);
  // A click at window pixels; true when it was the ads' (the interstitial is up,
  // or the point is on a shown banner).
  bool click(const Layout& mapping, float x, float y);
  // A key while the interstitial is up is the ad's; Escape closes it.
  bool key(const std::string& key);
  bool interstitial_up() const { return interstitial_; }

 private:
  static ScreenRect banner_rect(const Layout& mapping, int slot);
  static ScreenRect close_rect(const Layout& mapping);
  static void draw_banner(UiCanvas& canvas, const Layout& mapping, const ScreenRect& r);
  static void draw_rectangle_ad(UiCanvas& canvas, const Layout& mapping, const ScreenRect& r);
  static void draw_interstitial(UiCanvas& canvas, const Layout& mapping);

  int interstitials_seen_ = 0;
  bool interstitial_ = false;
  double interstitial_since_ = 0.0;
  bool banner_tl_ = false, banner_tr_ = false, banner_bl_ = false;
};

}  // namespace engine
