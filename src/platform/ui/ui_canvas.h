#pragma once
// The interface's drawing surface: quads batched in window pixels, rounded boxes,
// rings and triangles (a distance shader only where edges are soft), and text
// wrapped into boxes (laid out by UiFonts, ui_text.h, and batched with the rest).
// Needs a current GL context.
#include <algorithm>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl_warmup.h"
#include "platform/ui/ui_layout.h"

namespace engine {

class UiCanvas {
 public:
  UiCanvas();
  ~UiCanvas();
  // `font` is a TTF file (DejaVu Sans); a bold face beside it (DejaVuSans-Bold.ttf)
  // is used for `bold` text when present.
  bool init(const std::string& font, std::string* error);
  // One draw with each of the canvas's programs, as a frame draws it (see
  // gl_warmup.h).
  static std::vector<GlWarmup::Job> warmup_jobs();
  // `width`×`height` is the window's drawable size. With `keep_picture`, a frame
  // that draws exactly what the last one did is shown from a picture of it (see
  // ui_layer_cache.h).
  void begin(int width, int height, bool keep_picture = false);
  void end();   // draws what is batched
  void mark();  // what follows belongs to another widget
  // While set, every flat fill drawn fully opaque is listed in `out` as window
  // pixels (x0, y0, x1, y1): what is under those never shows.
  void collect_opaque(std::vector<glm::vec4>* out);
  // The whole window in one colour (a screen instead of the game).
  void clear(int width, int height, const glm::vec4& color);

  float alpha = 1.0f;  // multiplies every colour drawn (the fade of a widget)

  void rect(const ScreenRect& r, const glm::vec4& c, float radius = 0.0f);
  void circle(float cx, float cy, float radius, const glm::vec4& c);
  // A ring of `thickness` around radius; wedge > 0 keeps only the upper wedge
  // where -y > |x| × wedge.
  void ring(float cx, float cy, float radius, float thickness, const glm::vec4& c,
            float wedge = 0.0f);
  void triangle(glm::vec2 a, glm::vec2 b, glm::vec2 d, const glm::vec4& c);
  // Text inside a box: wrapped to its width, centred vertically, made smaller when
  // it would not fit (down to a third of its size) rather than spill out.
  void text(const std::string& s, const ScreenRect& box, float px, const glm::vec4& color,
            const std::string& align, bool bold);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

inline float luminance(const glm::vec4& c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

inline glm::vec4 shade(const glm::vec4& c, float k) {
  return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f),
          std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}

inline glm::vec4 lighten(const glm::vec4& c, float t) {
  return {c.r + (1.0f - c.r) * t, c.g + (1.0f - c.g) * t, c.b + (1.0f - c.b) * t, c.a};
}

}  // namespace engine
