/*
 * Finds, from box outlines alone, which surfaces and which parts of the screen the sun's shadows
 * could touch, with bounds that may take in too much. ShadowCells projects each caster into the
 * sun's square and writes its id into the cells it crosses; a query projects a surface the same
 * way and looks for other ids, so casters added after it are missed. shadow_windows works on the
 * screen instead, for one level top, and shares no state with the cells.
 */
#include "platform/render/shadow_cells.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The cell a coordinate falls in, kept near the square (a box can reach far past it).
int cell_of(float v) {
  // The limits keep the cast to int in range yet lie outside the square, so a box wholly past one
  // side leaves its callers an empty range: 500 becomes 33, beyond the last cell, 31.
  constexpr float kFar = static_cast<float>(ShadowCells::kCells + 1);
  return static_cast<int>(std::floor(std::clamp(v, -1.0f, kFar)));
}

}  // namespace

std::array<glm::vec3, 8> box_corners(const glm::vec3& centre, const glm::quat& rot,
                                     const glm::vec3& half) {
  std::array<glm::vec3, 8> out;
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks the sign on one axis, so 5 is (+, -, +). Corners whose indices differ in
    // one bit share an edge, which add_caster relies on.
    const glm::vec3 k((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
    out[static_cast<std::size_t>(i)] = centre + rot * (half * k);
  }
  return out;
}

std::vector<std::array<glm::vec3, 8>> box_pieces(const glm::vec3& centre, const glm::quat& rot,
                                                 const glm::vec3& half, float piece) {
  const int axis = half.x >= half.y && half.x >= half.z ? 0 : (half.y >= half.z ? 1 : 2);
  // The cap of 16 wins over `piece` for very long boxes. With half 5 and piece 3, 10 / 3 rounds up
  // to 4 pieces of half length 1.25, centred at -3.75, -1.25, 1.25 and 3.75.
  const int n = std::clamp(static_cast<int>(std::ceil(2.0f * half[axis] / piece)), 1, 16);
  glm::vec3 part = half, step(0.0f);
  part[axis] = half[axis] / static_cast<float>(n);
  step[axis] = 2.0f * part[axis];
  std::vector<std::array<glm::vec3, 8>> out;
  for (int i = 0; i < n; ++i) {
    const float at = static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f;
    out.push_back(box_corners(centre + rot * (at * step), rot, part));
  }
  return out;
}

std::vector<glm::ivec4> shadow_windows(const std::vector<std::array<glm::vec3, 8>>& boxes,
                                       float top, const glm::vec3& sun,
                                       const glm::mat4& view_proj, int width, int height) {
  constexpr int kTile = 64;
  // Rounded up so a partly filled tile at the edge counts: a width of 100 needs 2 tiles.
  const int tx = (width + kTile - 1) / kTile, ty = (height + kTile - 1) / kTile;
  if (tx <= 0 || ty <= 0) return {};
  // Returning here also keeps the division by sun.y further down away from zero.
  if (sun.y > -0.05f) return {glm::ivec4(0, 0, width, height)};  // long shadows everywhere
  std::vector<unsigned char> marked(static_cast<std::size_t>(tx) * static_cast<std::size_t>(ty), 0);
  const auto mark = [&](const glm::vec2& lo, const glm::vec2& hi) {  // clip x, y in [-1, 1]
    const auto tile = [](float ndc, int size, int tiles) {
      const float px = (ndc + 1.0f) * 0.5f * static_cast<float>(size);
      // The far edge itself falls one tile too far: ndc 1 at width 128 is pixel 128, tile 2,
      // brought back to 1.
      return std::clamp(static_cast<int>(std::floor(px)) / kTile, 0, tiles - 1);
    };
    for (int y = tile(lo.y, height, ty); y <= tile(hi.y, height, ty); ++y)
      for (int x = tile(lo.x, width, tx); x <= tile(hi.x, width, tx); ++x)
        marked[static_cast<std::size_t>(y * tx + x)] = 1;
  };
  constexpr float kNear = 1e-3f;  // clip w: nearer points are cut off at it
  std::vector<glm::vec4> front, back;
  for (const auto& box : boxes) {
    bool above = false;
    for (const glm::vec3& c : box) above = above || c.y > top;
    if (!above) continue;
    front.clear();
    back.clear();
    for (const glm::vec3& c : box) {
      // Where the sun's ray through a corner meets the top; a corner under the top
      // stands for the box's cut through it, which lies within the corners seen
      // from above.
      const glm::vec3 p = c.y > top ? c + sun * ((top - c.y) / sun.y) : glm::vec3(c.x, top, c.z);
      const glm::vec4 clip = view_proj * glm::vec4(p, 1.0f);
      (clip.w >= kNear ? front : back).push_back(clip);
    }
    if (front.empty()) continue;  // wholly behind the camera
    glm::vec2 lo(1e30f), hi(-1e30f);
    const auto add = [&](const glm::vec4& clip) {
      const glm::vec2 ndc = glm::vec2(clip) / clip.w;
      lo = glm::min(lo, ndc);
      hi = glm::max(hi, ndc);
    };
    // Dividing by w only makes sense in front of the camera, so every front and back pair is cut
    // where w is kNear. Pairs that are not box edges do no harm, as their cuts lie inside the same
    // hull.
    for (const glm::vec4& f : front) {
      add(f);
      // Where the outline's hull passes behind the camera.
      for (const glm::vec4& b : back) add(f + (b - f) * ((f.w - kNear) / (f.w - b.w)));
    }
    // Without this test the clamp in `tile` would mark border tiles for an outline that is off the
    // screen.
    if (lo.x > 1.0f || lo.y > 1.0f || hi.x < -1.0f || hi.y < -1.0f) continue;  // off the screen
    mark(glm::max(lo, glm::vec2(-1.0f)), glm::min(hi, glm::vec2(1.0f)));
  }
  // The marked tiles as runs along each row; a run takes in the one below it when
  // they span the same columns.
  std::vector<glm::ivec4> done, open, next;
  for (int y = 0; y < ty; ++y) {
    next.clear();
    for (int x = 0; x < tx;) {
      if (!marked[static_cast<std::size_t>(y * tx + x)]) {
        ++x;
        continue;
      }
      // In tiles, with the far column and row exclusive. `open` holds the rectangles that reached
      // the previous row.
      glm::ivec4 run(x, y, x, y + 1);
      while (run.z < tx && marked[static_cast<std::size_t>(y * tx + run.z)]) ++run.z;
      x = run.z;
      for (auto it = open.begin(); it != open.end(); ++it)
        if (it->x == run.x && it->z == run.z) {
          // The run takes over the earlier rectangle's first row: columns 2 to 4 marked in rows 0
          // and 1 give (2, 0, 5, 1), then (2, 0, 5, 2). Erasing the old one keeps it from being
          // output twice.
          run.y = it->y;
          open.erase(it);
          break;
        }
      next.push_back(run);
    }
    // What is left in `open` found no match in this row and can't grow any more.
    done.insert(done.end(), open.begin(), open.end());
    open.swap(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  for (glm::ivec4& r : done)
    r = glm::ivec4(r.x * kTile, r.y * kTile, std::min(r.z * kTile, width), std::min(r.w * kTile, height));
  return done;
}

bool lamp_reaches(const glm::vec4& lamp, const glm::vec3& centre, const glm::quat& rot,
                  const glm::vec3& a, const glm::vec3& b) {
  // In the box's own frame the nearest point to the lamp is a plain clamp per axis; a lamp inside
  // the box is at distance 0. A box exactly at the reach counts as unlit.
  const glm::vec3 q = glm::inverse(rot) * (glm::vec3(lamp) - centre);
  return glm::length(q - glm::clamp(q, glm::min(a, b), glm::max(a, b))) < lamp.w;
}

// Clip space is 2 wide and the square 32 cells, so a reach of 0.0625 becomes 1 cell.
ShadowCells::ShadowCells(const glm::mat4& light_vp, float reach)
    : light_vp_(light_vp), reach_(reach * 0.5f * kCells) {
  owner_.fill(kNobody);
}

std::array<glm::vec2, 8> ShadowCells::to_cells(const std::array<glm::vec3, 8>& corners) const {
  std::array<glm::vec2, 8> out;
  for (std::size_t i = 0; i < 8; ++i) {
    const glm::vec4 p = light_vp_ * glm::vec4(corners[i], 1.0f);
    out[i] = (glm::vec2(p) / p.w * 0.5f + 0.5f) * static_cast<float>(kCells);
  }
  return out;
}

void ShadowCells::add_caster(int id, const std::array<glm::vec3, 8>& corners) {
  const auto p = to_cells(corners);
  float y_lo = p[0].y, y_hi = p[0].y;
  for (const auto& c : p) {
    y_lo = std::min(y_lo, c.y);
    y_hi = std::max(y_hi, c.y);
  }
  const int r0 = std::max(cell_of(y_lo - reach_), 0);
  const int r1 = std::min(cell_of(y_hi + reach_), kCells - 1);
  // Casters beyond the first or last row are not counted, so they don't defeat the early exit in
  // `shadowed`.
  if (r0 > r1) return;
  ++casters_;
  // Row by row, the outline's width there: the box's twelve edges, cut to the row,
  // cover the outline's border (its silhouette edges are among them).
  for (int r = r0; r <= r1; ++r) {
    // The row is widened by the reach before the edges are cut to it, so an outline that only
    // comes near the row still marks it.
    const float band_lo = static_cast<float>(r) - reach_;
    const float band_hi = static_cast<float>(r + 1) + reach_;
    float x_lo = 1e30f, x_hi = -1e30f;
    for (int a = 0; a < 8; ++a)
      for (int bit = 1; bit < 8; bit <<= 1) {
        // Setting a bit that was clear visits each of the twelve edges once; from corner 1 it
        // leads to 3 and 5.
        const int b = a | bit;
        if (b == a) continue;
        const glm::vec2 pa = p[static_cast<std::size_t>(a)], pb = p[static_cast<std::size_t>(b)];
        float t0 = 0.0f, t1 = 1.0f;
        const float dy = pb.y - pa.y;
        // A level edge would divide by almost zero; it lies in the band whole or not at all.
        if (std::abs(dy) < 1e-6f) {
          if (pa.y < band_lo || pa.y > band_hi) continue;
        } else {
          // The part of the edge inside the band: from y 2 to 6 with the band 3 to 4, t runs from
          // 0.25 to 0.5.
          float ta = (band_lo - pa.y) / dy, tb = (band_hi - pa.y) / dy;
          if (ta > tb) std::swap(ta, tb);
          t0 = std::max(t0, ta);
          t1 = std::min(t1, tb);
          if (t0 > t1) continue;
        }
        for (float t : {t0, t1}) {
          const float x = pa.x + (pb.x - pa.x) * t;
          x_lo = std::min(x_lo, x);
          x_hi = std::max(x_hi, x);
        }
      }
    if (x_lo > x_hi) continue;
    const int c0 = std::max(cell_of(x_lo - reach_), 0);
    const int c1 = std::min(cell_of(x_hi + reach_), kCells - 1);
    for (int c = c0; c <= c1; ++c) {
      int& o = owner_[static_cast<std::size_t>(r * kCells + c)];
      // A second id turns the cell into kMany for good. That matches no caster's id, so `shadowed`
      // counts it against every `self`, rightly, since at least one of the casters there is
      // another.
      o = (o == kNobody || o == id) ? id : kMany;
    }
  }
}

bool ShadowCells::shadowed(const std::array<glm::vec3, 8>& corners, int self) const {
  if (casters_ == 0) return false;
  const auto p = to_cells(corners);
  // Bounds are enough here, and they are not widened because the casters already were.
  glm::vec2 lo = p[0], hi = p[0];
  for (const auto& c : p) {
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  }
  const int x0 = std::max(cell_of(lo.x), 0);
  const int y0 = std::max(cell_of(lo.y), 0);
  const int x1 = std::min(cell_of(hi.x), kCells - 1);
  const int y1 = std::min(cell_of(hi.y), kCells - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const int o = owner_[static_cast<std::size_t>(y * kCells + x)];
      if (o != kNobody && o != self) return true;
    }
  return false;
}

}  // namespace engine
