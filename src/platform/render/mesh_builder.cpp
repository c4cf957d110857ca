/*
 * Builds flat-shaded solids by appending to one vertex list and one 16-bit index list. Boxes,
 * beams, extrusions and frustums work out only the corner points of their faces and hand them to
 * convex(), which turns each face outwards and passes it to polygon() to become vertices and
 * indices. New indices count from the current number of vertices, so pieces can be added in any
 * order as long as that number stays within 16 bits. Fitting comes after the pieces, since it
 * rescales just the vertices present at that moment; subdivided() leaves its mesh alone and
 * returns a new one.
 */
#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// The corners are stored anew for each triangle, because a vertex holds a single normal and
// neighbouring faces need different ones. The order of the points picks the side: (0,0,0),
// (1,0,0), (0,1,0) gives a normal along +z.
void MeshBuilder::triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                           const glm::vec4& color) {
  const glm::vec3 cross = glm::cross(b - a, c - a);
  const float len = glm::length(cross);
  if (len < 1e-9f) return;  // a sliver shows nothing and has no normal
  const glm::vec3 n = cross / len;
  const auto base = static_cast<unsigned short>(vertices.size());
  for (const glm::vec3* p : {&a, &b, &c}) vertices.push_back({*p, n, color});
  for (unsigned short i = 0; i < 3; ++i) indices.push_back(static_cast<unsigned short>(base + i));
}

void MeshBuilder::polygon(const std::vector<glm::vec3>& points, const glm::vec4& color) {
  if (points.size() < 3) return;
  // Newell's normal; the face's corners are shared by its triangles (a software
  // renderer runs its vertex stage on one thread, so every vertex saved counts).
  glm::vec3 n(0.0f);
  // The sum round the closed loop is twice the polygon's area along its normal, wherever the
  // origin lies, so a length near zero means a face without area.
  for (std::size_t i = 0; i < points.size(); ++i)
    n += glm::cross(points[i], points[(i + 1) % points.size()]);
  const float len = glm::length(n);
  if (len < 1e-9f) return;
  n /= len;
  const auto base = static_cast<unsigned short>(vertices.size());
  for (const auto& p : points) vertices.push_back({p, n, color});
  // A fan from point 0: five points give (0,1,2), (0,2,3) and (0,3,4). It covers the face exactly
  // only when the polygon is convex.
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    for (std::size_t k : {std::size_t{0}, i, i + 1})
      indices.push_back(static_cast<unsigned short>(base + k));
}

void MeshBuilder::face(std::vector<glm::vec3> points, const glm::vec3& outward,
                       const glm::vec4& color) {
  glm::vec3 n(0.0f);
  for (std::size_t i = 0; i < points.size(); ++i)
    n += glm::cross(points[i], points[(i + 1) % points.size()]);
  // Only the sign matters here, so the sum needs no normalising. `points` is taken by value
  // because it may be reversed.
  if (glm::dot(n, outward) < 0.0f) std::reverse(points.begin(), points.end());
  polygon(points, color);
}

void MeshBuilder::convex(const std::vector<std::vector<glm::vec3>>& faces, const glm::vec4& color,
                         std::size_t drawn) {
  glm::vec3 centre(0.0f);
  int count = 0;
  for (const auto& f : faces)
    for (const auto& p : f) {
      // A corner counts once for every face that lists it. The weighted average still lies inside
      // a convex solid, which is all the outward test needs.
      centre += p;
      ++count;
    }
  centre /= static_cast<float>(std::max(count, 1));
  // The default `drawn` is the largest std::size_t, so the minimum then takes every face.
  for (std::size_t k = 0; k < std::min(drawn, faces.size()); ++k) {
    auto f = faces[k];
    if (f.size() < 3) continue;
    glm::vec3 mid(0.0f);
    for (const auto& p : f) mid += p;
    mid /= static_cast<float>(f.size());
    // Newell's normal: sound for any planar polygon, whatever its first corner.
    glm::vec3 n(0.0f);
    for (std::size_t i = 0; i < f.size(); ++i) n += glm::cross(f[i], f[(i + 1) % f.size()]);
    // From a point inside a convex solid, the middle of a face lies on its outer side, so a
    // negative dot product means the points run the wrong way round.
    if (glm::dot(n, mid - centre) < 0.0f) std::reverse(f.begin(), f.end());
    polygon(f, color);
  }
}

void MeshBuilder::box(const glm::vec3& lo, const glm::vec3& hi, const glm::vec4& color) {
  auto p = [&](int x, int y, int z) {
    return glm::vec3(x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z);
  };
  convex({{p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)},
          {p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)},
          {p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)},
          {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)},
          {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},
          {p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)}},
         color);
}

void MeshBuilder::beam(const glm::vec3& from, const glm::vec3& to, float width, float height,
                       const glm::vec4& color, const glm::vec3& up) {
  const glm::vec3 along = to - from;
  if (glm::length(along) < 1e-6f) return;
  const glm::vec3 d = glm::normalize(along);
  // `up` need not be at right angles to the beam: the two cross products keep just its
  // perpendicular part, and the height follows that.
  glm::vec3 side = glm::cross(up, d);
  // A beam running along `up`, such as an upright post with the default, gives a zero cross
  // product that cannot be normalised, so the x axis stands in.
  if (glm::length(side) < 1e-6f) side = glm::cross(glm::vec3(1, 0, 0), d);
  side = glm::normalize(side) * (width * 0.5f);
  const glm::vec3 lift = glm::normalize(glm::cross(d, side)) * (height * 0.5f);
  auto corner = [&](const glm::vec3& end, float s, float l) { return end + side * s + lift * l; };
  std::vector<std::vector<glm::vec3>> faces;
  // Consecutive sign pairs differ in one sign only, so the four corners go round the section
  // instead of crossing it.
  const float sx[4] = {-1, 1, 1, -1}, ly[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    faces.push_back({corner(from, sx[i], ly[i]), corner(from, sx[j], ly[j]),
                     corner(to, sx[j], ly[j]), corner(to, sx[i], ly[i])});
  }
  std::vector<glm::vec3> a, b;
  for (int i = 0; i < 4; ++i) {
    a.push_back(corner(from, sx[i], ly[i]));
    b.push_back(corner(to, sx[i], ly[i]));
  }
  faces.push_back(a);
  faces.push_back(b);
  convex(faces, color);
}

namespace {

// The faces of a convex 2D profile pushed along its third axis.
std::vector<std::vector<glm::vec3>> prism_faces(const std::vector<glm::vec2>& profile, float d0,
                                                float d1, glm::vec3 (*place)(glm::vec2, float)) {
  // A profile of n points gives n side faces, the last closing back to point 0, and two caps.
  std::vector<std::vector<glm::vec3>> faces;
  std::vector<glm::vec3> near_cap, far_cap;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const glm::vec2 a = profile[i], b = profile[(i + 1) % profile.size()];
    faces.push_back({place(a, d0), place(b, d0), place(b, d1), place(a, d1)});
    near_cap.push_back(place(a, d0));
    far_cap.push_back(place(a, d1));
  }
  faces.push_back(near_cap);
  faces.push_back(far_cap);
  return faces;
}

}  // namespace

void MeshBuilder::extrude_x(const std::vector<glm::vec2>& profile_zy, float x0, float x1,
                            const glm::vec4& color) {
  // Putting the first coordinate on z and the second on y mirrors the profile's winding, which
  // does no harm because convex() sets each face's direction itself.
  convex(prism_faces(profile_zy, x0, x1,
                     [](glm::vec2 zy, float x) { return glm::vec3(x, zy.y, zy.x); }),
         color);
}

void MeshBuilder::extrude_z(const std::vector<glm::vec2>& profile_xy, float z0, float z1,
                            const glm::vec4& color) {
  convex(prism_faces(profile_xy, z0, z1,
                     [](glm::vec2 xy, float z) { return glm::vec3(xy.x, xy.y, z); }),
         color);
}

void MeshBuilder::extrude_y(const std::vector<glm::vec2>& profile_xz, float y0, float y1,
                            const glm::vec4& color) {
  convex(prism_faces(profile_xz, y0, y1,
                     [](glm::vec2 xz, float y) { return glm::vec3(xz.x, y, xz.y); }),
         color);
}

void MeshBuilder::frustum(const glm::vec3& from, const glm::vec3& to, float r0, float r1, int sides,
                          const glm::vec4& color, float phase, Caps caps) {
  const glm::vec3 along = to - from;
  if (glm::length(along) < 1e-6f || sides < 3) return;
  // Rounded and never below a triangle: 10 sides at detail 0.5 become 5, and 7 become 4.
  sides = std::max(3, static_cast<int>(std::lround(static_cast<float>(sides) * detail)));
  const glm::vec3 d = glm::normalize(along);
  // The helper must not be nearly parallel to the axis, or the cross product below would shrink
  // towards zero. For an upright axis it is x, which puts u on +z and v on +x, so the first corner
  // at phase 0 lies on +z.
  const glm::vec3 helper = std::abs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 u = glm::normalize(glm::cross(helper, d)), v = glm::cross(d, u);
  auto ring = [&](const glm::vec3& c, float r, int i) {
    const float a = phase + 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
    return c + (u * std::cos(a) + v * std::sin(a)) * r;
  };
  std::vector<std::vector<glm::vec3>> faces;
  std::vector<glm::vec3> cap0, cap1;
  for (int i = 0; i < sides; ++i) {
    // With no end radius the sides are triangles meeting at `to`, and cap1 stays empty, so no end
    // cap is added.
    if (r1 > 0.0f)
      faces.push_back(
          {ring(from, r0, i), ring(from, r0, i + 1), ring(to, r1, i + 1), ring(to, r1, i)});
    else
      faces.push_back({ring(from, r0, i), ring(from, r0, i + 1), to});
    cap0.push_back(ring(from, r0, i));
    if (r1 > 0.0f) cap1.push_back(ring(to, r1, i));
  }
  // The caps left out still count for the centre the faces are turned away from.
  std::size_t drawn = faces.size();
  // convex() draws a leading run of the faces, so a cap to be left out must come after those that
  // are drawn. With 10 sides and two radii, `none` draws 10 of 12 faces, `to_end` 11 and `both`
  // all 12.
  if (caps == Caps::to_end) {
    if (!cap1.empty()) faces.push_back(cap1);
    drawn = faces.size();
    faces.push_back(cap0);
  } else {
    faces.push_back(cap0);
    if (!cap1.empty()) faces.push_back(cap1);
    if (caps == Caps::both) drawn = faces.size();
  }
  convex(faces, color, drawn);
}

MeshBuilder MeshBuilder::subdivided(const glm::vec3& size, float max_edge) const {
  auto cuts = [&](std::size_t t, float edge) {
    const glm::vec3 a = vertices[indices[t]].pos * size, b = vertices[indices[t + 1]].pos * size,
                    c = vertices[indices[t + 2]].pos * size;
    // Only faces that look up are seen across their length (the top of a field or a
    // road); sides and undersides stay whole.
    if (vertices[indices[t]].normal.y < 0.5f) return 1;
    const float longest = std::max({glm::length(b - a), glm::length(c - b), glm::length(a - c)});
    // A longest edge of 10 with a limit of 3 gives 4 steps per side. `size` serves only to measure
    // the edges; the resulting vertices stay in the mesh's own units.
    return std::clamp(static_cast<int>(std::ceil(longest / edge)), 1, 64);
  };
  // Coarser cuts until the pieces fit in 16-bit indices.
  float edge = std::max(max_edge, 1e-3f);
  for (;;) {
    std::size_t count = 0;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      const auto n = static_cast<std::size_t>(cuts(t, edge));
      // A triangle cut into n steps has rows of n + 1 down to 1 points: 15 for n = 4, and 2145 at
      // the limit of 64.
      count += (n + 1) * (n + 2) / 2;
    }
    if (count <= 65535) break;
    edge *= 1.25f;
  }
  MeshBuilder out;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const int n = cuts(t, edge);
    const MeshVertex& a = vertices[indices[t]];
    const MeshVertex& b = vertices[indices[t + 1]];
    const MeshVertex& c = vertices[indices[t + 2]];
    auto at = [&](int i, int j) {  // i steps along a→b, j along a→c
      const float u = static_cast<float>(i) / static_cast<float>(n);
      const float v = static_cast<float>(j) / static_cast<float>(n);
      MeshVertex m = a;
      m.pos = a.pos + (b.pos - a.pos) * u + (c.pos - a.pos) * v;
      m.normal = glm::normalize(a.normal * (1.0f - u - v) + b.normal * u + c.normal * v);
      return m;
    };
    // The grid's points once each, rows of n + 1, n, ... 1; triangles index them.
    const auto base = out.vertices.size();
    // Rows shorten by one point each, so their starts are kept: 0, 5, 9, 12, 14 for n = 4.
    std::vector<std::size_t> row_start;
    for (int j = 0; j <= n; ++j) {
      row_start.push_back(out.vertices.size() - base);
      for (int i = 0; i + j <= n; ++i) out.vertices.push_back(at(i, j));
    }
    auto id = [&](int i, int j) { return static_cast<unsigned short>(base + row_start[j] + i); };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i + j < n; ++i) {
        for (unsigned short k : {id(i, j), id(i + 1, j), id(i, j + 1)}) out.indices.push_back(k);
        // The triangle pointing the other way fills the gap beside the first one, except at the
        // slanted edge where there is none. Together they make n * n triangles, wound like the
        // original.
        if (i + j + 1 < n)
          for (unsigned short k : {id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)})
            out.indices.push_back(k);
      }
  }
  return out;
}

bool MeshBuilder::bounds(glm::vec3* lo, glm::vec3* hi) const {
  if (vertices.empty()) return false;
  *lo = glm::vec3(std::numeric_limits<float>::max());
  *hi = glm::vec3(-std::numeric_limits<float>::max());
  for (const auto& v : vertices) {
    *lo = glm::min(*lo, v.pos);
    *hi = glm::max(*hi, v.pos);
  }
  return true;
}

void MeshBuilder::fit_unit_box() {
  glm::vec3 lo, hi;
  if (bounds(&lo, &hi)) fit_box(lo, hi);
}

void MeshBuilder::fit_box(const glm::vec3& lo, const glm::vec3& hi) {
  const glm::vec3 centre = (lo + hi) * 0.5f;
  // A flat mesh has no extent along one axis; the floor keeps the division below defined.
  const glm::vec3 extent = glm::max(hi - lo, glm::vec3(1e-6f));
  for (auto& v : vertices) {
    v.pos = (v.pos - centre) / extent;
    // Positions are divided by the extent, so normals are multiplied by it to stay perpendicular
    // to their faces. With extents 4 and 1, the normal (0.6, 0.8) becomes about (0.95, 0.32).
    v.normal = glm::normalize(v.normal * extent);
  }
}

}  // namespace engine
