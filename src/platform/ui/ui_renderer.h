#pragma once
// Draws the interface (Panel, Text, Image, Button) and the house ads over the 3D
// view, and finds what a click or a key press reaches.
//
// What a click reaches: the topmost active widget under the point that shows
// something (a fill with alpha above 0, or any Button or Image) takes it; when that
// widget is a Button, the button is pressed, otherwise the click ends there. So a
// lock image laid over a level button, or a dimmed panel over a screen, keeps the
// buttons below from being pressed, while empty layout panels let clicks through.
#include <glm/glm.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Ads;
class Button;
class Scene;
class Widget;

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  // Needs a current GL context; `font` is a TTF file (DejaVu Sans). A bold face
  // beside it (DejaVuSans-Bold.ttf) is used for button labels when present.
  bool init(const std::string& font, std::string* error);
  // Widgets in scene order (later siblings on top), scaled from the 1280×720 canvas
  // to the window, then the banners the ad service shows and, while an
  // interstitial is up, the full-screen house ad.
  void draw(Scene& scene, const Ads& ads, int width, int height, double real_seconds);
  // draw() in two steps, for a caller that draws the 3D view in between: prepare()
  // lays the frame out and lists in `opaque` (when given) what it will paint fully
  // opaque, as window rectangles (x0, y0, x1, y1), so the view need not shade the
  // pixels under them; present() draws it.
  void prepare(Scene& scene, const Ads& ads, int width, int height, double real_seconds,
               std::vector<glm::vec4>* opaque);
  void present();
  // A plain screen with one line of text, instead of the game (a window the game
  // cannot be played in).
  void draw_notice(const std::string& text, int width, int height);
  // One line on a band across the middle, over what is drawn (the game on hold).
  void draw_caption(const std::string& text, int width, int height);
  // The pointer, for the hover and pressed look of buttons (window pixels).
  void set_pointer(int x, int y, bool down);
  // The on-screen pads held now (their icons: "arrow-up", …), drawn lit.
  void set_held_pads(std::set<std::string> icons);
  // The topmost active widget that takes a click at a window point (see above).
  Widget* widget_at(Scene& scene, int x, int y, int width, int height);
  // Where `widget` is drawn on a window of that size (its centre); false when it is
  // not drawn.
  bool widget_rect(Scene& scene, const Widget& widget, int width, int height, float* cx, float* cy);
  // The topmost active Button under a window point; an active widget drawn over it
  // (a lock) hides it. Null when nothing is there.
  Button* button_at(Scene& scene, int x, int y, int width, int height);
  // An active Button whose key matches (SDL key name, e.g. "Escape", "Return") and
  // that a click on its centre would reach; the topmost such button.
  Button* button_for_key(Scene& scene, const std::string& key);
  // A click while the interstitial is up ends it; true when the click was the
  // ad's (the interstitial is up, or the point is on a shown banner).
  bool ad_click(int x, int y, int width, int height);
  // A key while the interstitial is up is the ad's; Escape closes it.
  bool ad_key(const std::string& key);
  bool interstitial_up() const;
  // True when an opaque screen covers the whole window, so the 3D view need not
  // be drawn under it.
  bool hides_view(Scene& scene, int width, int height);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
