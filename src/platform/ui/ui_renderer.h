#pragma once
// Draws the interface (Panel, Text, Image, Button) and the house ads over the 3D
// view, and finds what a click or a key press reaches.
#include <memory>
#include <string>

namespace engine {

class Ads;
class Button;
class Scene;

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  // Needs a current GL context; `font` is a TTF file (DejaVu Sans).
  bool init(const std::string& font, std::string* error);
  // Widgets in scene order (later siblings on top), scaled from the 1280×720 canvas
  // to the window, then the banners the ad service shows and, while an
  // interstitial is up, the full-screen house ad.
  void draw(Scene& scene, const Ads& ads, int width, int height, double real_seconds);
  // The topmost active Button under a window point; an active widget drawn over it
  // (a lock) hides it. Null when nothing is there.
  Button* button_at(Scene& scene, int x, int y, int width, int height);
  // An active Button whose key matches (SDL key name, e.g. "Escape", "Return").
  Button* button_for_key(Scene& scene, const std::string& key);
  // A click on the interstitial's close area ends it; true when the click was the ad's.
  bool ad_click(int x, int y, int width, int height);
  bool interstitial_up() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
