/*
 * Draws one level from above into a PNG. write_overview puts the level number into the mode's
 * static field, loads the scene in a headless engine, runs a few frames and reads the colliders as
 * shapes. From their extent it fixes a world rectangle and a scale, then paints back to front:
 * grid, shapes, closed bays, route, vehicle, caption, note and scale bar. Drawing goes through
 * Image::blend, which clips to the picture, so later steps cover earlier ones and may run over the
 * edge. Faults it detects come back as text.
 */
#include "platform/levels/overview.h"

#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/game_names.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_text.h"
#include "platform/headless/headless_runtime.h"
#include "platform/levels/level_builder.h"
#include "platform/levels/level_modes.h"
#include "platform/levels/level_shapes.h"
#include "platform/physics/physics.h"

namespace levels {

namespace {

// Three bytes a pixel, rows from the top down without padding; the PNG writer is given the
// matching stride of w * 3.
struct Image {
  int w, h;
  std::vector<unsigned char> rgb;
  Image(int w_, int h_, glm::vec3 fill) : w(w_), h(h_), rgb(static_cast<std::size_t>(w_) * h_ * 3) {
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<unsigned char>(fill[c] * 255);
  }
  // Mixes c over the pixel: an old value of 100 under white at a = 0.5 becomes 177. Points off the
  // picture are ignored, so callers need not clip.
  void blend(int x, int y, glm::vec3 c, float a) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
    for (int i = 0; i < 3; ++i)
      p[i] = static_cast<unsigned char>(std::clamp(p[i] * (1 - a) + c[i] * 255 * a, 0.0f, 255.0f));
  }
  // x1 and y1 are exclusive, so equal bounds draw nothing.
  void rect(int x0, int y0, int x1, int y1, glm::vec3 c, float a = 1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) blend(x, y, c, a);
  }
  void text(int x, int y, const std::string& s, glm::vec3 c, int scale) {
    // The buffer is shared by all calls, so text must not be drawn from two threads at once. A
    // quad takes 64 bytes; text that needs more than the buffer holds is cut short.
    static char buffer[200000];
    const int quads =
        stb_easy_font_print(0, 0, const_cast<char*>(s.c_str()), nullptr, buffer, sizeof buffer);
    const float* v = reinterpret_cast<const float*>(buffer);
    for (int q = 0; q < quads; ++q) {
      // p[0], p[1] and p[8], p[9] are the first and third vertices, opposite corners of the quad,
      // which is enough for a rectangle.
      const float* p = v + q * 16;  // 4 vertices of x, y, z, colour
      rect(x + static_cast<int>(p[0] * scale), y + static_cast<int>(p[1] * scale),
           x + static_cast<int>(p[8] * scale), y + static_cast<int>(p[9] * scale), c);
    }
  }
};

// World (x, z) to pixels: x grows to the right, z grows up the picture.
struct View {
  // With x0 = -10, z1 = 20 and scale 14, the world point (0, 20) lands on pixel (140, 0). The
  // caption's height is not included; callers add it to y.
  float x0, z1, scale;
  glm::vec2 px(glm::vec2 w) const { return {(w.x - x0) * scale, (z1 - w.y) * scale}; }
};

float cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The polygon must be convex: a pixel's depth is its smallest distance to the line of any edge,
// negative once it is outside one of them.
void fill_polygon(Image& img, const std::vector<glm::vec2>& poly, glm::vec3 c, float a,
                  bool outline_only = false) {
  if (poly.size() < 3) return;
  glm::vec2 lo = poly[0], hi = poly[0];
  for (auto& p : poly) lo = glm::min(lo, p), hi = glm::max(hi, p);
  // Twice the signed area, used only for its sign. View flips the z axis and so reverses the
  // winding of footprints; the sign lets either winding count as inside.
  const float area = [&] {
    float s = 0;
    for (std::size_t i = 0; i < poly.size(); ++i)
      s += cross(poly[0], poly[i], poly[(i + 1) % poly.size()]);
    return s;
  }();
  const float sign = area < 0 ? -1.0f : 1.0f;
  const glm::vec3 edge = c * 0.55f;
  for (int y = std::max(0, int(lo.y)); y <= std::min(img.h - 1, int(hi.y) + 1); ++y) {
    for (int x = std::max(0, int(lo.x)); x <= std::min(img.w - 1, int(hi.x) + 1); ++x) {
      const glm::vec2 p(x + 0.5f, y + 0.5f);
      float inside = 1e9f;
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const glm::vec2 a0 = poly[i], a1 = poly[(i + 1) % poly.size()];
        const float len = glm::length(a1 - a0);
        if (len < 1e-6f) continue;
        inside = std::min(inside, sign * cross(a0, a1, p) / len);
      }
      if (inside < 0) continue;
      // The outermost 1.2 pixels form a darker border at least 0.8 opaque, so even a faint volume
      // keeps a clear outline.
      if (inside < 1.2f)
        img.blend(x, y, edge, std::max(a, 0.8f));
      else if (!outline_only)
        img.blend(x, y, c, a);
    }
  }
}

// The order of the tests decides: a goal that is also a bay is drawn in the goal's colour.
glm::vec3 colour_of(const Shape& s, const engine::Scene& scene) {
  if (s.tag == engine::game_names().goal_tag) return {0.25f, 0.85f, 0.35f};
  if (s.bay) return {0.96f, 0.77f, 0.19f};
  if (s.tag == engine::game_names().hazard_volume_tag) return {0.95f, 0.82f, 0.12f};
  if (s.floor_sensor) return {0.3f, 0.55f, 0.95f};
  glm::vec3 c(s.colour);
  // A textured material is tinted white; its texture's main colour is what shows.
  if (auto t = scene.textures().find(s.texture); t != scene.textures().end())
    c *= glm::vec3(t->second.color);
  // Higher surfaces read lighter, so decks and ramps stand out from the ground.
  const float lift = std::clamp(s.top() * 0.08f, 0.0f, 0.35f);
  // A top at 2.5 m moves the colour 20% towards white; the cap of 35% is reached near 4.4 m, and
  // tops below zero get no lift.
  return glm::mix(c, glm::vec3(1.0f), lift);
}

// The theme only decorates the caption, so a SceneError here gives an empty string instead of
// ending the picture.
std::string theme_of(const std::string& content_dir, const std::string& mode, int level) {
  try {
    auto t = parse_level_text(
        engine::read_scene_file(content_dir + "/" + level_file(mode + "/" + std::to_string(level))),
        "");
    return t.headers.count("theme") ? t.headers["theme"] : "";
  } catch (const engine::SceneError&) {
    return "";
  }
}

// The picture's largest side in pixels, whatever the yard's size.
constexpr float kMaxSide = 4096.0f;

}  // namespace

std::string write_overview(const std::string& content_dir, const std::string& mode_name, int level,
                           const std::string& png, const std::vector<glm::vec2>& route,
                           const std::string& note) {
  const LevelMode* mode = find_mode(mode_name);
  if (!mode) return "unknown mode \"" + mode_name + "\" (parking, cargo, driving)";
  if (level < mode->first || level > mode->last)
    return mode_name + " has levels " + std::to_string(mode->first) + " to " +
           std::to_string(mode->last);
  engine::HeadlessOptions options;
  options.content_dir = content_dir;
  // Declared outside the try because the scene and the object pointers in the shapes are used
  // until the end of the function.
  std::unique_ptr<engine::Engine> e;
  try {
    e = engine::make_headless_engine(options);
    // Splits "Type.field" at the dot. The number has to be set before the scene loads, since this
    // field is how the scene learns which level to show.
    const auto dot = mode->number_field.find('.');
    engine::Registry::instance()
        .find(mode->number_field.substr(0, dot))
        ->static_field(mode->number_field.substr(dot + 1))
        ->set(std::to_string(level));
    e->load_scene_now(mode->scene);
    // The shapes are read after these frames, so they show positions and active states as start-up
    // left them.
    for (int i = 0; i < 3; ++i) e->frame(engine::kHeadlessFrame);
  } catch (const std::exception& err) {
    return err.what();
  }
  engine::Scene& scene = *e->scene();
  std::vector<Shape> shapes = shapes_under(scene.root(), false);
  std::vector<Shape> closed;  // bays of the level that open later
  // This second walk includes inactive objects and keeps only inactive bays and goals; the active
  // ones are already in shapes. Without the group, closed stays empty.
  if (const engine::GameObject* lvl = scene.find_path("Levels/Lvl" + std::to_string(level)))
    for (auto& s : shapes_under(*lvl, true))
      if (!s.active && (s.bay || s.tag == engine::game_names().goal_tag)) closed.push_back(s);

  const engine::GameObject* player = nullptr;
  // With several active vehicles that have a Rigidbody, the last one found is used.
  for (auto* o : scene.find_all_with_tag(engine::game_names().vehicle_tag))
    if (o->active() && o->get<engine::Rigidbody>()) player = o;

  // The picture covers the fences, or else everything but the ground.
  glm::vec2 lo(1e9f), hi(-1e9f);
  auto grow = [&](const Shape& s) {
    for (auto& p : s.footprint()) lo = glm::min(lo, p), hi = glm::max(hi, p);
  };
  for (auto& s : shapes)
    if (s.mesh == "fence") grow(s);
  // lo and hi start out inverted, so lo.x > hi.x means that nothing has been added yet. The
  // fallback leaves out a shape that is 120 m or more across in x or z.
  if (lo.x > hi.x)
    for (auto& s : shapes)
      if (s.half.x < 60 && s.half.z < 60) grow(s);
  if (player) {
    const glm::vec3 p = player->position();
    lo = glm::min(lo, glm::vec2(p.x, p.z) - 4.0f);
    hi = glm::max(hi, glm::vec2(p.x, p.z) + 4.0f);
  }
  if (lo.x > hi.x) return "the level has nothing to draw";
  // Besides the border, this makes the extent at least 4 m, so the divisions below never meet
  // zero.
  lo -= 2.0f;
  hi += 2.0f;
  // An extent of 100 m gives the upper limit of 14 pixels a metre, 280 m gives 5, 1000 m the lower
  // limit of 2, and 10000 m about 0.41 from the side limit.
  const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
  // A yard of a few hundred metres gets a few pixels a metre; a larger one is
  // scaled to fit the picture's largest side instead of growing without end.
  const float scale = std::min(std::clamp(1400.0f / extent, 2.0f, 14.0f), kMaxSide / extent);
  // The map is shifted down by this strip. The caption is painted after the map and so hides
  // shapes that run over the top edge.
  const int caption = 36;
  const int w = static_cast<int>((hi.x - lo.x) * scale),
            h = static_cast<int>((hi.y - lo.y) * scale);
  Image img(w, h + caption, {0.23f, 0.25f, 0.27f});
  View v{lo.x, hi.y, scale};
  auto poly = [&](const Shape& s) {
    std::vector<glm::vec2> p;
    for (auto& q : s.footprint()) p.push_back(v.px(q) + glm::vec2(0, caption));
    return p;
  };
  // A 5 m grid, every fourth line stronger; on a picture scaled down, every fourth
  // line only, and so on, so lines stay a few pixels apart.
  double step = 5.0;
  while (step * scale < 4.0) step *= 4.0;
  // gx counts steps from the world's origin, not from the picture's edge, so lines fall on round
  // coordinates: lo.x = -12 with step 5 starts at gx = -2, the line at -10.
  for (double gx = std::ceil(lo.x / step); gx * step <= hi.x; ++gx) {
    const int x = static_cast<int>(v.px({static_cast<float>(gx * step), 0}).x);
    img.rect(x, caption, x + 1, h + caption, glm::vec3(1),
             std::fmod(std::abs(gx), 4.0) == 0 ? 0.16f : 0.07f);
  }
  for (double gz = std::ceil(lo.y / step); gz * step <= hi.y; ++gz) {
    const int y = static_cast<int>(v.px({0, static_cast<float>(gz * step)}).y) + caption;
    img.rect(0, y, w, y + 1, glm::vec3(1), std::fmod(std::abs(gz), 4.0) == 0 ? 0.16f : 0.07f);
  }
  // Painting from low to high lets a deck cover what lies beneath it, as it would seen from above.
  std::sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) {
    if (a.trigger != b.trigger) return !a.trigger;  // volumes over what they lie on
    return a.top() < b.top();
  });
  for (auto& s : shapes) {
    // Both sides must exceed the limit, so a long thin wall is still drawn.
    if (s.half.x > 60 && s.half.z > 60) continue;  // the ground itself
    // The vehicle is left out here because it is drawn after the route, from its own collider.
    if (player && s.object == player) continue;
    if (player && s.tag == engine::game_names().load_tag)
      continue;  // the load rides with the vehicle
    fill_polygon(img, poly(s), colour_of(s, scene),
                 s.trigger ? (s.floor_sensor ? 0.15f : 0.55f) : 1.0f, false);
  }
  // With outline_only set, just the border band appears, at the 0.8 that fill_polygon takes as its
  // minimum.
  for (auto& s : closed) fill_polygon(img, poly(s), colour_of(s, scene), 0.25f, true);
  // The route: a band 0.4 m wide, a dot every 5 m so its speed-free length reads.
  float along = 0.0f;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const glm::vec2 a = route[i - 1], b = route[i];
    const float len = glm::length(b - a);
    if (len < 1e-4f) continue;
    // The segment's left-hand normal, 0.2 m long: from (0, 0) to (0, 10) it is (-0.2, 0).
    const glm::vec2 n = glm::vec2(-(b - a).y, (b - a).x) / len * 0.2f;
    std::vector<glm::vec2> band = {v.px(a + n), v.px(b + n), v.px(b - n), v.px(a - n)};
    for (auto& p : band) p.y += caption;
    fill_polygon(img, band, {1.0f, 0.62f, 0.1f}, 0.9f);
    // True when the segment passes a multiple of 5 m: from 4.8 over 0.5 the floor goes from 0 to
    // 1. The dot sits at the segment's end, and a long segment gets one dot at most.
    if (std::floor((along + len) / 5.0f) > std::floor(along / 5.0f)) {
      const glm::vec2 c = v.px(b) + glm::vec2(0, caption);
      const int r = std::max(2, static_cast<int>(0.35f * scale));
      img.rect(static_cast<int>(c.x) - r, static_cast<int>(c.y) - r, static_cast<int>(c.x) + r,
               static_cast<int>(c.y) + r, {1.0f, 0.85f, 0.4f});
    }
    along += len;
  }
  if (player) {
    if (auto* c = player->get<engine::Collider>()) {
      // The other fields keep their defaults, so the body counts as a box whatever the collider's
      // shape.
      Shape body;
      body.rotation = player->rotation();
      body.centre = player->position() + body.rotation * c->center;
      body.half = c->size * 0.5f;
      fill_polygon(img, poly(body), {0.95f, 0.95f, 0.98f}, 1.0f);
      // An arrow from the centre out past the nose.
      const glm::vec3 f = body.rotation * glm::vec3(0, 0, 1),
                      r = body.rotation * glm::vec3(1, 0, 0);
      // The tip lies 1.5 m ahead of the body and the base 0.4 m inside it; local +z is forward.
      const glm::vec3 tip = body.centre + f * (body.half.z + 1.5f);
      const glm::vec3 base = body.centre + f * (body.half.z - 0.4f);
      std::vector<glm::vec2> arrow = {v.px({tip.x, tip.z}),
                                      v.px({base.x + r.x * 1.1f, base.z + r.z * 1.1f}),
                                      v.px({base.x - r.x * 1.1f, base.z - r.z * 1.1f})};
      for (auto& p : arrow) p.y += caption;
      fill_polygon(img, arrow, {0.1f, 0.55f, 1.0f}, 1.0f);
    }
  }
  // Caption: what the level is, and a 10 m bar.
  img.rect(0, 0, w, caption, {0.08f, 0.09f, 0.1f});
  std::string title = mode_name + " " + std::to_string(level);
  const std::string theme = theme_of(content_dir, mode_name, level);
  if (!theme.empty()) title += ": " + theme;
  img.text(8, 6, title, {1, 1, 1}, 3);
  if (!note.empty()) {
    img.rect(0, caption, w, caption + 24, {0.08f, 0.09f, 0.1f}, 0.7f);
    img.text(8, caption + 5, note, {1.0f, 0.75f, 0.35f}, 2);
  }
  // At 14 pixels a metre the bar stays at 10 m, 140 pixels; at 2 it would be 20 pixels, under the
  // minimum of 40, so it becomes 100 m. The upper bound keeps metres from overflowing an int.
  int metres = 10;  // the bar: 10 m, or 100 m, 1 km, … on a picture scaled down
  while (metres * scale < 40.0f && metres < 100000000) metres *= 10;
  const int bar = static_cast<int>(static_cast<float>(metres) * scale), base = img.h - 12;
  img.rect(w - bar - 12, base - 22, w - 4, base + 8, {0.08f, 0.09f, 0.1f}, 0.7f);
  img.rect(w - bar - 8, base, w - 8, base + 4, {1, 1, 1});
  img.text(w - bar - 8, base - 18,
           metres >= 1000 ? std::to_string(metres / 1000) + " km" : std::to_string(metres) + " m",
           {1, 1, 1}, 2);
  // stbi_write_png returns 0 on failure, which becomes the error text.
  if (!stbi_write_png(png.c_str(), img.w, img.h, 3, img.rgb.data(), img.w * 3))
    return "cannot write " + png;
  return "";
}

}  // namespace levels
