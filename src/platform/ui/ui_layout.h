#pragma once
// Where the interface sits on a window and what a click or a key reaches. Plain
// arithmetic over the scene's widgets, no drawing, so it is tested without a GL
// context and the same rules serve the drawing, the mouse, touches and keys.
//
// Canvas to window: the 1280×720 canvas keeps its shape, scaled by one factor to
// fit the window and centred. A widget anchored to an edge keeps its distance from
// that edge of the window instead, so on a wide screen the HUD sits in the
// corners rather than in the central 16:9 area. A widget that covers the whole
// canvas covers the whole window, so screens have no bars at odd sizes.
//
// What a click reaches: the topmost widget under the point that shows something (a
// fill with alpha above 0, or any Button or Image) takes it; when that widget is a
// Button, the button is pressed, otherwise the click ends there. So a lock image
// laid over a level button, or a dimmed panel over a screen, keeps the buttons
// below from being pressed, while empty layout panels let clicks through. A widget
// faded out shows nothing and takes no click.
#include <glm/glm.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

namespace engine {

class Scene;

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  float cx() const { return x + w * 0.5f; }
  float cy() const { return y + h * 0.5f; }
};

class Layout {
 public:
  static constexpr float kCanvasW = 1280.0f, kCanvasH = 720.0f;
  Layout() : Layout(1280, 720) {}
  Layout(int width, int height);
  float scale() const { return scale_; }
  int width() const { return width_; }
  int height() const { return height_; }
  ScreenRect window() const {
    return {0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)};
  }
  // A canvas rectangle on the window, kept to `anchor`'s edges.
  ScreenRect map(const glm::vec4& canvas, Anchor anchor = Anchor::centre) const;
  // A canvas point on the window (scripted clicks are canvas points).
  glm::vec2 point(glm::vec2 canvas, Anchor anchor = Anchor::centre) const;

 private:
  float scale_ = 1.0f, ox_ = 0.0f, oy_ = 0.0f;
  int width_ = 1280, height_ = 720;
};

// A widget as it is drawn: where, and how opaque once its fade is applied.
struct PlacedWidget {
  Widget* widget = nullptr;
  ScreenRect rect;
  float opacity = 1.0f;
};

// The enabled widgets of the scene's active objects, in drawing order (later ones
// on top). Anchors and fades pass from a widget to the objects under it. `now` is
// the scene's scaled clock, which fades count.
void place_widgets(Scene& scene, const Layout& layout, double now, std::vector<PlacedWidget>* out);

// The topmost widget that takes a click at a window point, or null.
Widget* widget_at(const std::vector<PlacedWidget>& placed, float x, float y);
// The topmost Button whose key matches (case aside) and that a click on its centre
// would reach.
Button* button_for_key(const std::vector<PlacedWidget>& placed, std::string_view key);
// The index of the last opaque widget covering the whole window: nothing under it
// shows, so drawing may start there. Buttons never count.
std::optional<std::size_t> last_cover(const std::vector<PlacedWidget>& placed,
                                      const Layout& layout);

bool same_key(std::string_view a, std::string_view b);

}  // namespace engine
