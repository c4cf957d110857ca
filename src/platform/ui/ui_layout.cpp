/*
 * Flattens the scene's widget tree into a list of window rectangles and answers hit tests against
 * it. place_widgets() walks the active objects depth first, and Layout turns each canvas rectangle
 * into window pixels. The lookups read the list from the back, so its order decides both what is
 * drawn on top and what is hit first.
 */
#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <cctype>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace engine {

namespace {

bool keeps_left(Anchor a) {
  return a == Anchor::top_left || a == Anchor::left || a == Anchor::bottom_left;
}
bool keeps_right(Anchor a) {
  return a == Anchor::top_right || a == Anchor::right || a == Anchor::bottom_right;
}
bool keeps_top(Anchor a) {
  return a == Anchor::top_left || a == Anchor::top || a == Anchor::top_right;
}
bool keeps_bottom(Anchor a) {
  return a == Anchor::bottom_left || a == Anchor::bottom || a == Anchor::bottom_right;
}

struct Inherited {
  Anchor anchor = Anchor::centre;
  float opacity = 1.0f;
};

// An object's own widgets go in before its children, so children lie on top. A disabled widget is
// skipped but the children are still walked. Opacities multiply: 0.5 under 0.5 gives 0.25.
void place_object(GameObject& o, const Layout& layout, double now, Inherited from,
                  std::vector<PlacedWidget>* out) {
  Inherited below = from;
  bool first = true;
  for (auto& c : o.components()) {
    auto* w = dynamic_cast<Widget*>(c.get());
    if (!w || !w->enabled()) continue;
    const Anchor a = w->anchor == Anchor::inherit ? from.anchor : w->anchor;
    const float opacity = from.opacity * w->fade_opacity(now);
    out->push_back({w, layout.map(w->rect, a), opacity});
    if (first) below = {a, opacity};  // the object's first widget speaks for its children
    first = false;
  }
  for (auto& child : o.children())
    if (child->active_self()) place_object(*child, layout, now, below, out);
}

bool takes_clicks(const PlacedWidget& p) {
  if (p.opacity <= 0.0f) return false;
  const Widget& w = *p.widget;
  return w.color.a > 0.0f || dynamic_cast<const Button*>(&w) || dynamic_cast<const Image*>(&w);
}

}  // namespace

// A 2560 by 1080 window gives scale min(2, 1.5) = 1.5 and ox_ 320. Sizes below 1 are raised to 1,
// which keeps the scale above zero.
Layout::Layout(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
  const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
  scale_ = std::min(w / kCanvasW, h / kCanvasH);
  ox_ = (w - kCanvasW * scale_) * 0.5f;
  oy_ = (h - kCanvasH * scale_) * 0.5f;
}

// In that window canvas x 1180 lands at 1770 when kept left, 2410 when kept right and 2090 when
// centred.
glm::vec2 Layout::point(glm::vec2 c, Anchor a) const {
  const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
  const float x = keeps_left(a)    ? c.x * scale_
                  : keeps_right(a) ? w - (kCanvasW - c.x) * scale_
                                   : ox_ + c.x * scale_;
  const float y = keeps_top(a)      ? c.y * scale_
                  : keeps_bottom(a) ? h - (kCanvasH - c.y) * scale_
                                    : oy_ + c.y * scale_;
  return {x, y};
}

ScreenRect Layout::map(const glm::vec4& r, Anchor a) const {
  // Full-canvas widgets skip the anchor; for others only the corner is anchored and the size is
  // just scaled.
  if (r.x <= 0.0f && r.y <= 0.0f && r.x + r.z >= kCanvasW && r.y + r.w >= kCanvasH) return window();
  const glm::vec2 p = point({r.x, r.y}, a);
  return {p.x, p.y, r.z * scale_, r.w * scale_};
}

void place_widgets(Scene& scene, const Layout& layout, double now, std::vector<PlacedWidget>* out) {
  out->clear();
  for (auto& top : scene.root().children())
    if (top->active_self()) place_object(*top, layout, now, {}, out);
}

Widget* widget_at(const std::vector<PlacedWidget>& placed, float x, float y) {
  for (auto it = placed.rbegin(); it != placed.rend(); ++it)
    if (takes_clicks(*it) && it->rect.contains(x, y)) return it->widget;
  return nullptr;
}

Button* button_for_key(const std::vector<PlacedWidget>& placed, std::string_view key) {
  // Without this an empty key would match buttons that have no key.
  if (key.empty()) return nullptr;
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    auto* b = dynamic_cast<Button*>(it->widget);
    if (!b || !same_key(b->key, key)) continue;
    // A covered button is passed over and the search goes on to lower ones with the same key.
    if (widget_at(placed, it->rect.cx(), it->rect.cy()) == b) return b;
  }
  return nullptr;
}

std::optional<std::size_t> last_cover(const std::vector<PlacedWidget>& placed,
                                      const Layout& layout) {
  const ScreenRect all = layout.window();
  for (std::size_t i = placed.size(); i-- > 0;) {
    const PlacedWidget& p = placed[i];
    // The small tolerance lets an alpha that rounding left just under 1 count as opaque.
    if (p.widget->color.a * p.opacity < 0.999f || dynamic_cast<Button*>(p.widget)) continue;
    const ScreenRect& r = p.rect;
    if (r.x <= all.x && r.y <= all.y && r.x + r.w >= all.w && r.y + r.h >= all.h) return i;
  }
  return std::nullopt;
}

// The casts matter because tolower is undefined for negative char values.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace engine
