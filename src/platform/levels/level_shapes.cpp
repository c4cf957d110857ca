/*
 * Reduces the colliders of an object tree to plain Shape records and answers geometry questions
 * about them. shapes_under walks the tree and fills one record per collider in world space; the
 * other functions work on those records alone. Heights and box footprints come from the eight
 * corners, while overlap and ray_hit treat a cylinder as its box. A record holds a bare pointer to
 * its object, good only while that object lives.
 */
#include "platform/levels/level_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/game_names.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"

namespace levels {

namespace {

// The bits of i pick the signs of x, y and z: i = 5 (binary 101) gives +x, -y, +z.
std::vector<glm::vec3> corners(const Shape& s) {
  std::vector<glm::vec3> out;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 l((i & 1 ? 1 : -1) * s.half.x, (i & 2 ? 1 : -1) * s.half.y,
                      (i & 4 ? 1 : -1) * s.half.z);
    out.push_back(s.centre + s.rotation * l);
  }
  return out;
}

float cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Monotone chain; counter-clockwise.
std::vector<glm::vec2> hull(std::vector<glm::vec2> p) {
  std::sort(p.begin(), p.end(),
            [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<glm::vec2> h(2 * p.size());
  std::size_t k = 0;
  // Lower chain, left to right. Popping on <= 0 also drops collinear and repeated points, which an
  // upright box produces because its top and bottom corners share (x, z).
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // Upper chain, back to the start; t keeps it from popping the lower chain's last point.
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k > 1 ? k - 1 : k);
  return h;
}

}  // namespace

float Shape::top() const {
  float t = -std::numeric_limits<float>::infinity();
  for (auto& c : corners(*this)) t = std::max(t, c.y);
  return t;
}

float Shape::bottom() const {
  float b = std::numeric_limits<float>::infinity();
  for (auto& c : corners(*this)) b = std::min(b, c.y);
  return b;
}

// The ring winds the same way as the hull. It ignores rotation, so it fits upright cylinders only.
std::vector<glm::vec2> Shape::footprint() const {
  if (cylinder) {
    std::vector<glm::vec2> ring;
    for (int i = 0; i < 16; ++i) {
      const float a = 6.2831853f * i / 16;
      ring.push_back({centre.x + half.x * std::cos(a), centre.z + half.x * std::sin(a)});
    }
    return ring;
  }
  std::vector<glm::vec2> p;
  for (auto& c : corners(*this)) p.push_back({c.x, c.z});
  return hull(p);
}

// Relies on the counter-clockwise hull: inside is left of every edge, and a point on an edge
// counts. A box footprint without area covers nothing.
bool Shape::covers(glm::vec2 xz) const {
  if (cylinder) return glm::length(xz - glm::vec2(centre.x, centre.z)) <= half.x;
  const auto poly = footprint();
  for (std::size_t i = 0; i < poly.size(); ++i)
    if (cross(poly[i], poly[(i + 1) % poly.size()], xz) < 0) return false;
  return poly.size() >= 3;
}

std::vector<Shape> shapes_under(const engine::GameObject& root, bool include_inactive) {
  std::vector<Shape> out;
  auto visit = [&](auto& self, const engine::GameObject& o) -> void {
    // Returning here skips the whole subtree, not just this object.
    if (!include_inactive && !o.active()) return;
    for (auto& comp : o.components()) {
      const auto* c = dynamic_cast<const engine::Collider*>(comp.get());
      if (!c) continue;
      Shape s;
      s.object = &o;
      s.path = o.path();
      s.tag = o.tag();
      s.trigger = c->trigger;
      s.active = o.active();
      s.cylinder = c->shape == engine::Collider::Shape::cylinder;
      s.rotation = o.rotation();
      s.centre = o.position() + s.rotation * c->center;
      s.half = c->size * 0.5f;
      if (c->shape == engine::Collider::Shape::sphere) s.half = glm::vec3(c->size.x * 0.5f);
      if (s.cylinder) s.half.z = s.half.x;
      for (auto& other : o.components()) {
        const std::string type = other->type() ? other->type()->name : "";
        if (type == engine::game_names().bay_type) s.bay = true;
        if (type == engine::game_names().floor_sensor_type) s.floor_sensor = true;
        if (auto* r = dynamic_cast<const engine::Renderer*>(other.get())) {
          s.mesh = r->mesh;
          if (r->material) {
            s.colour = r->material->color;
            s.texture = r->material->main_texture.name;
          }
        }
      }
      out.push_back(s);
    }
    for (auto& child : o.children()) self(self, *child);
  };
  visit(visit, root);
  return out;
}

bool overlap(const Shape& a, const Shape& b, float margin) {
  // Separating axes of two boxes (a cylinder stands in as its box).
  const glm::mat3 ra = glm::mat3_cast(a.rotation), rb = glm::mat3_cast(b.rotation);
  // The floor of 0.001 keeps a box thinner than the margin from getting a negative size. With
  // margin 0.05, two boxes of half extent 1 whose centres are 1.95 apart reach 0.95 + 0.95 = 1.9
  // and count as apart.
  const glm::vec3 ha = glm::max(a.half - margin, glm::vec3(0.001f));
  const glm::vec3 hb = glm::max(b.half - margin, glm::vec3(0.001f));
  std::vector<glm::vec3> axes;
  for (int i = 0; i < 3; ++i) {
    axes.push_back(ra[i]);
    axes.push_back(rb[i]);
    for (int j = 0; j < 3; ++j) axes.push_back(glm::cross(ra[i], rb[j]));
  }
  const glm::vec3 d = b.centre - a.centre;
  for (auto& axis : axes) {
    // Parallel edges give a zero cross product, which cannot be normalised; the face axes already
    // cover that case.
    if (glm::dot(axis, axis) < 1e-8f) continue;
    const glm::vec3 n = glm::normalize(axis);
    float pa = 0, pb = 0;
    for (int i = 0; i < 3; ++i) {
      pa += ha[i] * std::abs(glm::dot(ra[i], n));
      pb += hb[i] * std::abs(glm::dot(rb[i], n));
    }
    if (std::abs(glm::dot(d, n)) > pa + pb) return false;
  }
  return true;
}

float ray_hit(const Shape& s, glm::vec3 from, glm::vec3 dir) {
  // Slabs in the shape's own frame.
  const glm::quat inv = glm::inverse(s.rotation);
  const glm::vec3 o = inv * (from - s.centre), d = inv * dir;
  // Starting t0 at 0 makes a ray from inside return 0 and a shape behind the ray miss.
  float t0 = 0, t1 = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-9f) {
      if (std::abs(o[i]) > s.half[i]) return -1;
      continue;
    }
    // With half 1, o = -5 and d = 1 the slab spans 4 to 6, so the ray enters at 4.
    float a = (-s.half[i] - o[i]) / d[i], b = (s.half[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return -1;
  }
  return t0;
}

}  // namespace levels
