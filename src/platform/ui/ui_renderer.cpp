#include "platform/ui/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/services/ads.h"
#include "platform/ui/goal_arrow.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_house_ads.h"
#include "platform/ui/ui_icons.h"
#include "platform/ui/ui_layout.h"

namespace engine {

namespace {
constexpr float kAdsDimmed = 0.7f;     // how dark the banners go under a panel in front
constexpr float kHeldPadAlpha = 0.8f;  // a held on-screen pad's plate
}  // namespace

using Rect = ScreenRect;

// How each widget looks; the drawing itself is the canvas's, the symbols the
// icons', the ads the house ads'.
struct UiRenderer::Impl {
  UiCanvas canvas;
  HouseAds ads;
  Layout mapping;
  std::vector<PlacedWidget> placed;
  double now = 0.0;  // the window's real clock, for the marker's bob

  // The engine's notice (a save that failed, saving working again), for a while.
  std::uint64_t notice_seen = 0;
  // Far in the past, so that while the serial is still 0 the age is well beyond the banner's 5 s
  // and nothing shows.
  double notice_since = -1e9;

  // Pointer, for hover and pressed looks.
  int pointer_x = -1, pointer_y = -1;
  bool pointer_down = false;
  std::set<std::string> held_pads;  // icons of the pads held now: drawn lit

  // ---- widgets ----------------------------------------------------------------
  void place(Scene& scene, int width, int height) {
    // The mapping is kept as well as the list, because button_for_key() later places the scene at
    // this same size.
    mapping = Layout(width, height);
    place_widgets(scene, mapping, scene_now(scene), &placed);
  }
  static double scene_now(Scene& scene);
  // The frame's widgets, the notice and the ads into the canvas.
  void record(Scene& scene, const Ads& ads, int width, int height, double real_seconds);

  // Painted from back to front: shadow, face, top edge, label. A button whose colour has alpha 0
  // gets the default blue-grey fill, so it still shows.
  void draw_button(Button& b, const Rect& r, Button* hovered) {
    glm::vec4 fill = b.color.a > 0.0f ? b.color : glm::vec4(0.23f, 0.35f, 0.47f, 1.0f);
    if (&b == hovered) fill = pointer_down ? shade(fill, 0.82f) : lighten(fill, 0.12f);
    const float radius = std::min(r.w, r.h) * 0.16f;
    const float drop = std::max(1.0f, 4.0f * mapping.scale());
    // The shadow's alpha follows the fill's, so a translucent button does not sit on a heavy
    // shadow.
    canvas.rect({r.x, r.y + drop, r.w, r.h}, glm::vec4(0, 0, 0, 0.30f * fill.a), radius);
    canvas.rect(r, fill, radius);
    // A lighter top edge reads as a raised key.
    canvas.rect(
        {r.x + radius * 0.5f, r.y + 1.0f, r.w - radius, std::max(1.0f, 2.0f * mapping.scale())},
        glm::vec4(1, 1, 1, 0.18f * fill.a), 1.0f);
    // Dark ink is used only on a light fill that is more than half opaque; through a fainter one
    // the background would decide the contrast.
    const glm::vec4 ink = luminance(fill) > 0.7f && fill.a > 0.5f ? glm::vec4(0.08f, 0.08f, 0.1f, 1)
                                                                  : glm::vec4(1.0f);
    const float pad = std::max(2.0f, std::min(r.w, r.h) * 0.10f);
    // At scale 1 a button 50 high gets 18 pixel text, and one 200 high would get 72 but is held to
    // 40.
    const float px = std::clamp(r.h * 0.36f, 10.0f * mapping.scale(), 40.0f * mapping.scale());
    canvas.text(b.label, {r.x + pad, r.y + pad * 0.5f, r.w - pad * 2.0f, r.h - pad}, px, ink,
                "center", true);
  }

  // An arrow of `length` turned `angle` radians clockwise from pointing up.
  void pointer(glm::vec2 c, float length, float angle, const glm::vec4& color) {
    // Window y runs down, so angle 0 gives up = (0, -1) and side = (1, 0), and a quarter turn
    // gives up = (1, 0).
    const glm::vec2 up{std::sin(angle), -std::cos(angle)}, side{-up.y, up.x};
    const float l = length * 0.5f;
    // For a length of 100 the tip is 50 ahead of the centre, the head's base 5 behind it and 31 to
    // each side, and the tail 50 behind.
    const glm::vec2 tip = c + up * l, base = c - up * (l * 0.1f);
    canvas.triangle(tip, base + side * (l * 0.62f), base - side * (l * 0.62f), color);
    const glm::vec2 s0 = base + side * (l * 0.22f), s1 = base - side * (l * 0.22f);
    const glm::vec2 tail = c - up * l;
    // The shaft is a rectangle cut into two triangles along one diagonal.
    canvas.triangle(s0, s1, s1 + (tail - base), color);
    canvas.triangle(s0, s1 + (tail - base), s0 + (tail - base), color);
  }

  // A HUD plate of this frame that a marker at `box` would sit under or over: a
  // shown widget with a visible fill, short of one covering the whole window.
  bool under_plate(const Rect& box, const Widget& self) const {
    const float full = 0.9f * static_cast<float>(mapping.width());
    for (const PlacedWidget& p : placed) {
      if (p.widget == &self || p.opacity < 0.05f || p.widget->color.a < 0.05f) continue;
      const Rect& r = p.rect;
      if (r.w >= full) continue;
      if (box.x < r.x + r.w && r.x < box.x + box.w && box.y < r.y + r.h && r.y < box.y + box.h)
        return true;
    }
    return false;
  }

  void draw_goal_arrow(GoalArrow& g, const Rect& r) {
    if (g.hidden()) return;  // a panel over the game: the guide is put away
    const GoalArrow::View v = g.view(mapping.width(), mapping.height());
    if (!v.target) return;
    const float k = mapping.scale();
    const glm::vec4 ink = g.arrow_color, dark(0.05f, 0.06f, 0.08f, 0.85f);
    const float size = std::min(r.w, r.h);
    canvas.circle(r.cx(), r.cy(), size * 0.5f, g.color);
    pointer({r.cx(), r.cy()}, size * 0.86f, v.bearing, dark);
    pointer({r.cx(), r.cy()}, size * 0.72f, v.bearing, ink);
    const int metres = static_cast<int>(std::lround(v.distance));
    canvas.text(std::to_string(metres) + " m", {r.x - r.w, r.y + r.h, r.w * 3.0f, 30.0f * k},
                24.0f * k, glm::vec4(1.0f), "center", true);
    const float w = 26.0f * k, h = 30.0f * k;
    // Where the marker would meet a HUD plate (the hint, the chances) or the guide
    // itself (a goal far ahead sits just under the disc, over its distance) it is
    // left out: the arrow still points.
    const Rect marker{v.screen.x - w - 9 * k, v.screen.y - h - 9 * k, 2 * w + 18 * k, h + 19 * k};
    const Rect guide{r.x - 0.3f * r.w, r.y, 1.6f * r.w, r.h + 30.0f * k};
    const bool on_guide = marker.x < guide.x + guide.w && guide.x < marker.x + marker.w &&
                          marker.y < guide.y + guide.h && guide.y < marker.y + marker.h;
    if (v.on_screen && !on_guide && !under_plate(marker, g)) {
      // A chevron over the goal itself, bobbing so it reads as a marker, not scenery.
      const float bob = static_cast<float>(std::sin(now * 4.0)) * 6.0f * k;
      const glm::vec2 at{v.screen.x, v.screen.y + bob};
      canvas.triangle({at.x - w - 3 * k, at.y - h - 3 * k}, {at.x + w + 3 * k, at.y - h - 3 * k},
                      {at.x, at.y + 4 * k}, dark);
      canvas.triangle({at.x - w, at.y - h}, {at.x + w, at.y - h}, {at.x, at.y}, ink);
    }
  }

  // A small banner at the bottom centre, above the game and below the ads, for 5 s
  // after the notice changes; red-ish when something went wrong.
  void draw_notice_banner(const Engine::Notice& n) {
    constexpr double kShown = 5.0, kFade = 0.5;
    // The serial is compared, not the text, so the same message raised again under a new serial
    // restarts the 5 s.
    if (n.serial != notice_seen) {
      notice_seen = n.serial;
      notice_since = now;
    }
    const double age = now - notice_since;
    if (n.text.empty() || age >= kShown) return;
    // Full strength until 4.5 s, then down in a straight line: at an age of 4.75 s the alpha is
    // 0.25 / 0.5 = 0.5.
    canvas.alpha = static_cast<float>(std::min(1.0, (kShown - age) / kFade));
    const Rect r = mapping.map({340, 632, 600, 56}, Anchor::bottom);
    const glm::vec4 fill =
        n.trouble ? glm::vec4(0.55f, 0.12f, 0.10f, 0.92f) : glm::vec4(0.12f, 0.42f, 0.24f, 0.92f);
    canvas.rect(r, fill, r.h * 0.25f);
    canvas.text(n.text, {r.x + 12 * mapping.scale(), r.y, r.w - 24 * mapping.scale(), r.h},
                22 * mapping.scale(), glm::vec4(1.0f), "center", true);
    // The canvas keeps its alpha between calls, so without the reset the ads drawn next would fade
    // with the banner.
    canvas.alpha = 1.0f;
  }

  void draw_widget(const PlacedWidget& p, Button* hovered) {
    Widget& w = *p.widget;
    const Rect& r = p.rect;
    if (auto* g = dynamic_cast<GoalArrow*>(&w)) {
      draw_goal_arrow(*g, r);
    } else if (auto* mark = dynamic_cast<ProgressMark*>(&w)) {
      if (!mark->shown()) return;
      canvas.rect(r, w.color, std::min(r.w, r.h) * 0.5f);
      draw_icon(canvas, mark->icon, r, mark->ink);
    } else if (auto* sm = dynamic_cast<StarMark*>(&w)) {
      const int n = sm->stars();
      if (n == 0 && !sm->key.empty()) return;  // a tile with no finish yet shows none
      canvas.rect(r, w.color, r.h * 0.3f);
      const float side = std::min(r.h, r.w / 3.0f);
      const float x0 = r.x + (r.w - side * 3.0f) * 0.5f;
      for (int k = 0; k < 3; ++k) {
        const glm::vec4 ink = k < n ? sm->ink : glm::vec4(sm->ink.r, sm->ink.g, sm->ink.b, 0.35f);
        // The symbol fills about two thirds of its box: give it a larger one.
        const float big = side * 1.45f;
        const float cx = x0 + side * (static_cast<float>(k) + 0.5f), cy = r.y + r.h * 0.5f;
        draw_icon(canvas, "star", {cx - big * 0.5f, cy - big * 0.5f, big, big}, ink);
      }
    } else if (auto* st = dynamic_cast<StarTotal*>(&w)) {
      canvas.rect(r, w.color, r.h * 0.3f);
      draw_icon(canvas, "star", {r.x, r.y, r.h, r.h}, st->ink);
      canvas.text(std::to_string(st->sum()) + " / " +
                      std::to_string(3 * std::max(0, st->last - st->first + 1)),
                  {r.x + r.h, r.y, r.w - r.h, r.h}, st->font_size * mapping.scale(),
                  glm::vec4(1.0f), "left", false);
    } else if (auto* b = dynamic_cast<Button*>(&w)) {
      draw_button(*b, r, hovered);
    } else if (auto* t = dynamic_cast<Text*>(&w)) {
      canvas.rect(r, w.color);  // square, so captions laid side by side read as one bar
      const float pad = t->align == "center" ? 0.0f : 8.0f * mapping.scale();
      canvas.text(t->text, {r.x + pad, r.y, r.w - pad * 2.0f, r.h}, t->font_size * mapping.scale(),
                  t->text_color, t->align, false);
    } else if (auto* im = dynamic_cast<Image*>(&w)) {
      // A held pad lights up: its plate nearly solid, its symbol dark on it.
      glm::vec4 fill = w.color;
      if (!im->icon.empty() && held_pads.count(im->icon) != 0)
        fill = glm::vec4(glm::vec3(lighten(fill, 0.3f)), std::max(fill.a, kHeldPadAlpha));
      canvas.rect(r, fill, std::min(r.w, r.h) * 0.14f);
      const bool light_fill = fill.a > 0.5f && luminance(fill) > 0.6f;
      const glm::vec4 ink = light_fill ? glm::vec4(0.12f, 0.12f, 0.14f, 0.95f)
                                       : glm::vec4(0.96f, 0.96f, 0.96f, 0.92f);
      // A wide plate (a caption's backing) carries its symbol at the left end.
      Rect spot = r;
      if (r.w > r.h * 1.6f) spot.w = r.h;
      if (!im->caption.empty()) {
        // The symbol moves up and the caption takes the lower third.
        spot.h = r.h * 0.68f;
        canvas.text(im->caption, {r.x, r.y + r.h * 0.62f, r.w, r.h * 0.34f}, r.h * 0.26f,
                    glm::vec4(ink.r, ink.g, ink.b, ink.a * 0.8f), "center", true);
      }
      if (!im->icon.empty()) draw_icon(canvas, im->icon, spot, ink);
    } else {
      canvas.rect(r, w.color);
    }
  }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because destroying the owning pointer needs the full type.
UiRenderer::~UiRenderer() = default;

bool UiRenderer::init(const std::string& font, std::string* error) {
  return impl_->canvas.init(font, error);
}

void UiRenderer::Impl::record(Scene& scene, const Ads& ads, int width, int height,
                              double real_seconds) {
  now = real_seconds;
  this->ads.update(ads, real_seconds);
  place(scene, width, height);
  Button* hovered = nullptr;
  if (!this->ads.interstitial_up() && pointer_x >= 0)
    hovered = dynamic_cast<Button*>(engine::widget_at(placed, static_cast<float>(pointer_x) + 0.5f,
                                                      static_cast<float>(pointer_y) + 0.5f));
  // Nothing under an opaque full-window screen shows: start drawing at the last one.
  if (!this->ads.interstitial_up()) {
    const std::size_t from = last_cover(placed, mapping).value_or(0);
    for (std::size_t i = from; i < placed.size(); ++i) {
      const PlacedWidget& p = placed[i];
      if (p.opacity <= 0.0f) continue;
      canvas.alpha = p.opacity;
      canvas.mark();
      draw_widget(p, hovered);
    }
    canvas.alpha = 1.0f;
    canvas.mark();
    draw_notice_banner(scene.engine().notice());
  }
  // A panel in front of everything (options) dims the banners, as it dims what
  // it covers.
  float dim = 0.0f;
  for (const PlacedWidget& p : placed)
    if (const auto* panel = dynamic_cast<const Panel*>(p.widget); panel && panel->dims_ads)
      dim = std::max(dim, kAdsDimmed * p.opacity);
  canvas.mark();
  this->ads.draw(canvas, mapping, dim);
}

void UiRenderer::draw(Scene& scene, const Ads& ads, int width, int height, double real_seconds) {
  prepare(scene, ads, width, height, real_seconds, nullptr);
  present();
}

void UiRenderer::prepare(Scene& scene, const Ads& ads, int width, int height, double real_seconds,
                         std::vector<glm::vec4>* opaque) {
  Impl& m = *impl_;
  if (opaque) opaque->clear();
  m.canvas.begin(width, height, true);
  m.canvas.collect_opaque(opaque);
  m.record(scene, ads, width, height, real_seconds);
  // Takes the caller's vector away from the canvas again, so no pointer to it is kept beyond this
  // call.
  m.canvas.collect_opaque(nullptr);
}

void UiRenderer::present() {
  impl_->canvas.end();
}

// Needs no scene, so it can be shown without one. The text is 5% of the width, held between 16 and
// 48: a width of 640 gives 32, and 1280 would give 64 but gets 48.
void UiRenderer::draw_notice(const std::string& text, int width, int height) {
  Impl& m = *impl_;
  m.mapping = Layout(width, height);
  m.canvas.clear(width, height, glm::vec4(0.03f, 0.04f, 0.06f, 1.0f));
  m.canvas.begin(width, height);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  m.canvas.text(text, {0.08f * w, 0.0f, 0.84f * w, h}, std::clamp(w * 0.05f, 16.0f, 48.0f),
                glm::vec4(1.0f), "center", true);
  m.canvas.end();
}

void UiRenderer::draw_caption(const std::string& text, int width, int height) {
  Impl& m = *impl_;
  m.mapping = Layout(width, height);
  m.canvas.begin(width, height);
  const float k = m.mapping.scale();
  // The band is 80 canvas units high around the middle: rows 320 to 400 in a 1280 by 720 window.
  const Rect band{0.0f, static_cast<float>(height) * 0.5f - 40.0f * k, static_cast<float>(width),
                  80.0f * k};
  m.canvas.rect(band, glm::vec4(0.04f, 0.06f, 0.09f, 0.85f));
  m.canvas.text(text, band, 30.0f * k, glm::vec4(1.0f), "center", true);
  m.canvas.end();
}

void UiRenderer::set_held_pads(std::set<std::string> icons) {
  impl_->held_pads = std::move(icons);
}

// A negative x means there is no pointer, and record() then looks for no hovered button.
void UiRenderer::set_pointer(int x, int y, bool down) {
  impl_->pointer_x = x;
  impl_->pointer_y = y;
  impl_->pointer_down = down;
}

Widget* UiRenderer::widget_at(Scene& scene, int x, int y, int width, int height) {
  impl_->place(scene, width, height);
  return engine::widget_at(impl_->placed, static_cast<float>(x) + 0.5f,
                           static_cast<float>(y) + 0.5f);
}

// Gives the centre even of a faded or covered widget, since neither is checked. For a widget that
// is disabled or under an inactive object it returns false and leaves cx and cy untouched.
bool UiRenderer::widget_rect(Scene& scene, const Widget& widget, int width, int height, float* cx,
                             float* cy) {
  impl_->place(scene, width, height);
  for (const PlacedWidget& p : impl_->placed)
    if (p.widget == &widget) {
      *cx = p.rect.cx();
      *cy = p.rect.cy();
      return true;
    }
  return false;
}

// Null also when something that is not a button lies on top, since the cast is made on the topmost
// hit.
Button* UiRenderer::button_at(Scene& scene, int x, int y, int width, int height) {
  return dynamic_cast<Button*>(widget_at(scene, x, y, width, height));
}

Button* UiRenderer::button_for_key(Scene& scene, const std::string& key) {
  Impl& m = *impl_;
  // No size is passed in, so the last one used applies, or 1280 by 720 before there was any.
  m.place(scene, m.mapping.width(), m.mapping.height());
  return engine::button_for_key(m.placed, key);
}

bool UiRenderer::ad_click(int x, int y, int width, int height) {
  // Uses a layout of its own, so the stored mapping and widget list stay as they were.
  return impl_->ads.click(Layout(width, height), static_cast<float>(x) + 0.5f,
                          static_cast<float>(y) + 0.5f);
}

bool UiRenderer::ad_key(const std::string& key) {
  return impl_->ads.key(key);
}

bool UiRenderer::interstitial_up() const {
  return impl_->ads.interstitial_up();
}

// True when nothing of the 3D view would show, by the same cover test record() uses to pick its
// first widget. It places the scene again, so `placed` is replaced.
bool UiRenderer::hides_view(Scene& scene, int width, int height) {
  Impl& m = *impl_;
  if (m.ads.interstitial_up()) return true;
  m.place(scene, width, height);
  return last_cover(m.placed, m.mapping).has_value();
}

// Fades follow this scaled clock, while the notice and the goal marker's bob follow the real one
// in `now`.
double UiRenderer::Impl::scene_now(Scene& scene) {
  return scene.engine().time().now();
}

}  // namespace engine
