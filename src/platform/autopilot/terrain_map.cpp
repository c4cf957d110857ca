#include "platform/autopilot/terrain_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::autopilot {

namespace {

constexpr float kNoGround = -1e9f;
// A hazard this far above the ground under it (a sign, a beam) is not in the way.
constexpr float kHeadroom = 3.0f;

// One row of the squared distance transform (Felzenszwalb and Huttenlocher).
void edt_1d(const double* f, double* d, int n, int* v, double* z) {
  int k = 0;
  v[0] = 0;
  z[0] = -1e30;
  z[1] = 1e30;
  auto cut = [&](int q, int p) {
    return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * (q - p));
  };
  for (int q = 1; q < n; ++q) {
    double s = cut(q, v[k]);
    while (s <= z[k]) {
      --k;
      s = cut(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = 1e30;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const double dq = q - v[k];
    d[q] = dq * dq + f[v[k]];
  }
}

}  // namespace

std::vector<float> distance_transform(const std::vector<unsigned char>& set, int nx, int nz) {
  constexpr double kFar = 1e10;
  const int n = std::max(nx, nz);
  std::vector<double> grid(set.size()), f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  for (std::size_t i = 0; i < set.size(); ++i) grid[i] = set[i] ? 0.0 : kFar;
  for (int k = 0; k < nz; ++k) {  // rows
    double* row = grid.data() + static_cast<std::ptrdiff_t>(k) * nx;
    std::copy(row, row + nx, f.begin());
    edt_1d(f.data(), d.data(), nx, v.data(), z.data());
    std::copy(d.begin(), d.begin() + nx, row);
  }
  for (int i = 0; i < nx; ++i) {  // columns
    for (int k = 0; k < nz; ++k) f[k] = grid[static_cast<std::size_t>(k) * nx + i];
    edt_1d(f.data(), d.data(), nz, v.data(), z.data());
    for (int k = 0; k < nz; ++k) grid[static_cast<std::size_t>(k) * nx + i] = d[k];
  }
  std::vector<float> out(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) out[i] = static_cast<float>(std::sqrt(grid[i]));
  return out;
}

TerrainMap::TerrainMap(const Course& course, glm::vec2 centre, float limit) {
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const Shape& s : course.ground) {
    lo = glm::min(lo, s.min_xz());
    hi = glm::max(hi, s.max_xz());
  }
  lo = glm::max(lo, centre - glm::vec2(limit));
  hi = glm::min(hi, centre + glm::vec2(limit));
  if (hi.x <= lo.x || hi.y <= lo.y) {  // no ground at all: a small empty map
    lo = centre - glm::vec2(5.0f);
    hi = centre + glm::vec2(5.0f);
  }
  origin_ = lo - glm::vec2(kCell);
  nx_ = static_cast<int>(std::ceil((hi.x - lo.x) / kCell)) + 2;
  nz_ = static_cast<int>(std::ceil((hi.y - lo.y) / kCell)) + 2;
  const std::size_t cells = static_cast<std::size_t>(nx_) * nz_;
  height_.assign(cells, kNoGround);

  // Each shape paints its top into the cells it covers; the highest top is the ground.
  auto paint = [&](const Shape& s, auto&& on_cell) {
    const glm::vec2 a = s.min_xz(), b = s.max_xz();
    const int i0 = std::max(0, index_x(a.x)), i1 = std::min(nx_ - 1, index_x(b.x));
    const int k0 = std::max(0, index_z(a.y)), k1 = std::min(nz_ - 1, index_z(b.y));
    for (int k = k0; k <= k1; ++k)
      for (int i = i0; i <= i1; ++i) {
        const glm::vec2 c = cell_centre(i, k);
        float top;
        if (s.top_at(c.x, c.y, top)) on_cell(static_cast<std::size_t>(k) * nx_ + i, top);
      }
  };
  for (const Shape& s : course.ground)
    paint(s, [&](std::size_t at, float top) { height_[at] = std::max(height_[at], top); });

  // A wall is a cell with no ground, or one the next cell rises or falls from by
  // more than a kerb; a gentler rise is rough going.
  std::vector<unsigned char> wall(cells, 0), hazard(cells, 0);
  rough_.assign(cells, 0.0f);
  for (int k = 0; k < nz_; ++k)
    for (int i = 0; i < nx_; ++i) {
      const std::size_t at = static_cast<std::size_t>(k) * nx_ + i;
      if (height_[at] <= kNoGround * 0.5f) {
        wall[at] = 1;
        continue;
      }
      float rise = 0.0f;
      for (int dk = -1; dk <= 1; ++dk)
        for (int di = -1; di <= 1; ++di) {
          const int ii = i + di, kk = k + dk;
          if (ii < 0 || kk < 0 || ii >= nx_ || kk >= nz_) continue;
          rise = std::max(rise,
                          std::abs(height_[static_cast<std::size_t>(kk) * nx_ + ii] - height_[at]));
        }
      if (rise > kStep)
        wall[at] = 1;
      else if (rise > 0.04f)
        rough_[at] = rise / kStep;
    }
  for (const Shape& s : course.keep_off) paint(s, [&](std::size_t at, float) { wall[at] = 1; });
  for (const Shape& s : course.hazards)
    paint(s, [&](std::size_t at, float top) {
      const float ground = height_[at];
      const float bottom = top - 2.0f * glm::length(s.half);  // generous: any part low enough
      if (top >= ground - 0.05f && bottom <= ground + kHeadroom) hazard[at] = 1;
    });

  wall_dist_ = distance_transform(wall, nx_, nz_);
  hazard_dist_ = distance_transform(hazard, nx_, nz_);
  for (float& d : wall_dist_) d *= kCell;
  for (float& d : hazard_dist_) d *= kCell;
}

bool TerrainMap::distances(glm::vec2 p, float& wall, float& hazard) const {
  if (!inside(p)) {
    wall = hazard = 0.0f;
    return false;
  }
  const float gx = (p.x - origin_.x) / kCell - 0.5f, gz = (p.y - origin_.y) / kCell - 0.5f;
  const int i = floor_to_int(gx), k = floor_to_int(gz);
  if (i < 0 || k < 0 || i + 1 >= nx_ || k + 1 >= nz_) {
    wall = sample(wall_dist_, p);
    hazard = sample(hazard_dist_, p);
    return true;
  }
  const float u = gx - static_cast<float>(i), v = gz - static_cast<float>(k);
  const std::size_t at = static_cast<std::size_t>(k) * nx_ + i;
  auto mix = [&](const std::vector<float>& f) {
    return (f[at] * (1 - u) + f[at + 1] * u) * (1 - v) +
           (f[at + nx_] * (1 - u) + f[at + nx_ + 1] * u) * v;
  };
  wall = mix(wall_dist_);
  hazard = mix(hazard_dist_);
  return true;
}

float TerrainMap::sample(const std::vector<float>& f, glm::vec2 p) const {
  const int i = index_x(p.x), k = index_z(p.y);
  if (i < 0 || k < 0 || i >= nx_ || k >= nz_) return 0.0f;
  return f[static_cast<std::size_t>(k) * nx_ + i];
}

float TerrainMap::smooth(const std::vector<float>& f, glm::vec2 p) const {
  const float gx = (p.x - origin_.x) / kCell - 0.5f, gz = (p.y - origin_.y) / kCell - 0.5f;
  const int i = floor_to_int(gx), k = floor_to_int(gz);
  if (i < 0 || k < 0 || i + 1 >= nx_ || k + 1 >= nz_) return sample(f, p);
  const float u = gx - static_cast<float>(i), v = gz - static_cast<float>(k);
  const std::size_t at = static_cast<std::size_t>(k) * nx_ + i;
  return (f[at] * (1 - u) + f[at + 1] * u) * (1 - v) +
         (f[at + nx_] * (1 - u) + f[at + nx_ + 1] * u) * v;
}

}  // namespace engine::autopilot
