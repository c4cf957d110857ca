/*
 * Draws a named symbol from the canvas's own rects, circles, rings and triangles, so icons need no
 * image and scale with their box. Every measure is a multiple of one tenth of the symbol's size,
 * taken from the box's centre with y pointing down. Names are tried in turn and the matching
 * branch returns; a name that matches none ends as a rounded square. Within a symbol, the order of
 * calls decides which part lies on top.
 */
#include "platform/ui/ui_icons.h"

#include <algorithm>
#include <cmath>

namespace engine {

void draw_icon(UiCanvas& canvas, const std::string& name, const ScreenRect& r, const glm::vec4& c) {
  // The shorter side decides, so the symbol fits a box of any shape: 100 by 50 gives s = 31 and u
  // = 3.1.
  const float s = std::min(r.w, r.h) * 0.62f;  // the symbol's box
  const float cx = r.cx(), cy = r.cy();
  const float u = s / 10.0f;  // one tenth of the symbol
  if (name == "lock") {
    // Padlock: a shackle (the upper half of a ring) over a body with a keyhole.
    const float bw = 6.4f * u, bh = 4.8f * u;
    const float top = cy - 0.4f * u;
    // With wedge 0 the ring is drawn whole; the body, painted later from 0.8u below the ring's
    // centre, covers its lower part. The two rects continue its sides: the outer edge is 2.2u plus
    // half of 1.1u, which is 2.75u.
    canvas.ring(cx, top, 2.2f * u, 1.1f * u, c, 0.0f);
    canvas.rect({cx - 2.75f * u, top, 1.1f * u, 1.2f * u}, c);
    canvas.rect({cx + 1.65f * u, top, 1.1f * u, 1.2f * u}, c);
    canvas.rect({cx - bw * 0.5f, top + 0.8f * u, bw, bh}, c, 0.7f * u);
    // The hole has its own dark colour but takes the icon's alpha, so both fade together.
    const glm::vec4 hole(0.05f, 0.07f, 0.1f, c.a);
    canvas.circle(cx, top + 2.7f * u, 0.7f * u, hole);
    canvas.rect({cx - 0.3f * u, top + 2.9f * u, 0.6f * u, 1.6f * u}, hole);
    return;
  }
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. An unknown direction is drawn pointing right.
  if (name.rfind("arrow-", 0) == 0) {
    const std::string dir = name.substr(6);
    // Drawn pointing right, then turned.
    auto turn = [&](float x, float y) -> glm::vec2 {
      if (dir == "left") return {cx - x, cy + y};
      // With y pointing down, up means a smaller y: the tip at (4.5u, 0) lands at (cx, cy - 4.5u).
      if (dir == "up") return {cx + y, cy - x};
      if (dir == "down") return {cx + y, cy + x};
      return {cx + x, cy + y};
    };
    canvas.triangle(turn(4.5f * u, 0), turn(0.2f * u, -4.0f * u), turn(0.2f * u, 4.0f * u), c);
    const glm::vec2 a = turn(-4.2f * u, -1.3f * u), b = turn(0.4f * u, 1.3f * u);
    // Turning can swap the corners; for "left", a ends up to the right of b, so the smaller
    // coordinates and absolute differences rebuild a rect with positive size.
    canvas.rect({std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)},
                c);
    return;
  }
  if (name == "check") {
    // A tick: a short stroke down to the right, a long one up.
    const glm::vec2 a{cx - 4.0f * u, cy + 0.2f * u}, b{cx - 1.2f * u, cy + 3.2f * u},
        d{cx + 4.4f * u, cy - 3.6f * u};
    auto stroke = [&](glm::vec2 p, glm::vec2 q) {
      // The unit vector across the stroke times 0.9u, added and taken away below, gives a bar 1.8u
      // thick.
      const glm::vec2 n = glm::normalize(glm::vec2(q.y - p.y, p.x - q.x)) * (0.9f * u);
      canvas.triangle(p - n, p + n, q + n, c);
      canvas.triangle(p - n, q + n, q - n, c);
    };
    stroke(a, b);
    stroke(b, d);
    // The strokes end square, so a disc of the same half width rounds the corner where they meet.
    canvas.circle(b.x, b.y, 0.9f * u, c);
    return;
  }
  if (name == "pause") {
    canvas.rect({cx - 3.2f * u, cy - 4 * u, 2.2f * u, 8 * u}, c, 0.4f * u);
    canvas.rect({cx + 1.0f * u, cy - 4 * u, 2.2f * u, 8 * u}, c, 0.4f * u);
    return;
  }
  if (name == "heart") {
    canvas.circle(cx - 2.1f * u, cy - 1.4f * u, 2.5f * u, c);
    canvas.circle(cx + 2.1f * u, cy - 1.4f * u, 2.5f * u, c);
    // The triangle's top lies 0.8u below the lobes' centres, where a circle of radius 2.5u is
    // about 2.37u wide to each side; 2.1 + 2.37 is about 4.47, so its corners at 4.45u meet the
    // lobes' outline without a step.
    canvas.triangle({cx - 4.45f * u, cy - 0.6f * u}, {cx + 4.45f * u, cy - 0.6f * u},
                    {cx, cy + 4.4f * u}, c);
    return;
  }
  if (name == "hand") {
    // A pointing hand: palm, raised index finger, folded fingers.
    canvas.rect({cx - 2.6f * u, cy - 0.5f * u, 5.6f * u, 5.0f * u}, c, 1.4f * u);
    canvas.rect({cx - 2.6f * u, cy - 4.8f * u, 1.8f * u, 6.0f * u}, c, 0.9f * u);
    // Steps of 1.7u between fingers 1.6u wide leave thin gaps that keep them apart above the palm.
    for (int k = 0; k < 3; ++k)
      canvas.rect(
          {cx - 0.6f * u + static_cast<float>(k) * 1.7f * u, cy - 1.6f * u, 1.6f * u, 2.6f * u}, c,
          0.8f * u);
    canvas.rect({cx - 4.2f * u, cy + 0.2f * u, 2.2f * u, 1.6f * u}, c, 0.8f * u);  // thumb
    return;
  }
  if (name == "badge") {
    // The ribbons come first so that the disc, which reaches down to 2.4u, covers their upper ends
    // at 1.0u.
    canvas.triangle({cx - 2.4f * u, cy + 1.0f * u}, {cx - 0.4f * u, cy + 1.0f * u},
                    {cx - 2.8f * u, cy + 5.0f * u}, c);
    canvas.triangle({cx + 0.4f * u, cy + 1.0f * u}, {cx + 2.4f * u, cy + 1.0f * u},
                    {cx + 2.8f * u, cy + 5.0f * u}, c);
    canvas.circle(cx, cy - 1.2f * u, 3.6f * u, c);
    canvas.circle(cx, cy - 1.2f * u, 2.2f * u, shade(c, 0.75f));
    return;
  }
  // A wedge of 0.9 keeps about 48 degrees to either side of straight up, and the radii 2.4u, 4.7u
  // and 7.0u share one centre near the bottom.
  if (name == "no-connection") {
    // Wi-Fi arcs with a slash through them.
    for (int k = 0; k < 3; ++k)
      canvas.ring(cx, cy + 3.5f * u, (2.4f + 2.3f * static_cast<float>(k)) * u, 1.0f * u, c, 0.9f);
    canvas.circle(cx, cy + 3.3f * u, 0.9f * u, c);
    const glm::vec2 a{cx - 4.6f * u, cy - 4.2f * u}, b{cx + 4.6f * u, cy + 4.8f * u};
    const glm::vec2 n = glm::normalize(glm::vec2(b.y - a.y, a.x - b.x)) * (0.6f * u);
    // The slash stays red whatever the icon's colour, and follows only its alpha.
    canvas.triangle(a - n, a + n, b + n, glm::vec4(0.85f, 0.2f, 0.2f, c.a));
    canvas.triangle(a - n, b + n, b - n, glm::vec4(0.85f, 0.2f, 0.2f, c.a));
    return;
  }
  if (name == "star") {
    // Five points: ten triangles from the centre to each point and the notches beside it.
    const float outer = 5.0f * u, inner = 2.0f * u;
    auto corner = [&](int k) {
      // Each step is 36 degrees, a tenth of a turn; even corners are points and odd ones notches.
      const float a = static_cast<float>(k) * 0.6283185f - 1.5707963f;  // from straight up
      const float radius = k % 2 == 0 ? outer : inner;
      return glm::vec2(cx + radius * std::cos(a), cy + 0.4f * u + radius * std::sin(a));
    };
    // The last triangle asks for corner 10, a full turn on and even, so it closes on the first
    // point.
    for (int k = 0; k < 10; ++k) canvas.triangle({cx, cy + 0.4f * u}, corner(k), corner(k + 1), c);
    return;
  }
  canvas.rect({cx - s * 0.5f, cy - s * 0.5f, s, s}, c, u);  // unknown symbol: a plain mark
}

}  // namespace engine
