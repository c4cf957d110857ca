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
  // The lower envelope of parabolas, one per cell: v[k] is the cell the k-th is rooted at, and it
  // is the lowest from z[k] to z[k + 1]. Hence z needs n + 1 entries.
  int k = 0;
  v[0] = 0;
  z[0] = -1e30;
  z[1] = 1e30;
  // Where the parabolas of q and p meet: with both f at 0, p = 0 and q = 4 give 16 / 8 = 2,
  // halfway.
  auto cut = [&](int q, int p) {
    return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * (q - p));
  };
  for (int q = 1; q < n; ++q) {
    double s = cut(q, v[k]);
    // A parabola overtaken before its own range begins is hidden and dropped. The -1e30 in z[0]
    // ends this before k falls below zero.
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
  // Finite, because infinities would make cut() subtract one from another and yield NaN. With no
  // cell set, the distances come out around 1e5 cells.
  constexpr double kFar = 1e10;
  const int n = std::max(nx, nz);
  std::vector<double> grid(set.size()), f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  for (std::size_t i = 0; i < set.size(); ++i) grid[i] = set[i] ? 0.0 : kFar;
  // Squared distances add up by axis: for a set cell 3 columns and 4 rows away, this pass leaves
  // 9, the column pass makes it 9 + 16 = 25, and the root is 5.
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

// The building in steps, each a row (or column) at a time: the ground painted
// shape by shape, the walls and rough going found, the ditches and hazards
// painted, then each distance transform by rows and by columns.
struct TerrainMap::Work {
  enum Step {
    ground,
    walls,
    keep_off,
    hazards,
    wall_rows,
    wall_columns,
    hazard_rows,
    hazard_columns,
    done
  };
  Step step = ground;
  std::vector<Shape> ground_shapes, keep_off_shapes, hazard_shapes;
  std::vector<unsigned char> wall, hazard;
  // Painting: the shape at, its cells' bounds and the row next (-1: not begun).
  std::size_t shape = 0;
  int i0 = 0, i1 = -1, k1 = -1, row = -1;
  // The transforms: the row or column next, the squared distances after the rows.
  int line = 0;
  std::unique_ptr<double[]> grid;
  static constexpr int kColumns = 16;
  std::vector<double> columns;  // kColumns columns of the grid, each whole
  std::vector<double> f, d, z;
  std::vector<int> v;
};

TerrainMap::TerrainMap(const Course& course, glm::vec2 centre, float limit)
    : TerrainMap(course, centre, limit, Sliced{}) {
  build(std::numeric_limits<long>::max());
}

TerrainMap::TerrainMap(const Course& course, glm::vec2 centre, float limit, Sliced)
    : work_(std::make_unique<Work>()) {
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
  Work& w = *work_;
  w.ground_shapes = course.ground;
  w.keep_off_shapes = course.keep_off;
  w.hazard_shapes = course.hazards;
}

TerrainMap::~TerrainMap() = default;

bool TerrainMap::build(long cells) {
  while (work_ && cells > 0) {
    cells -= build_row();
    if (work_->step == Work::done) work_.reset();
  }
  return !work_;
}

long TerrainMap::build_row() {
  Work& w = *work_;
  const std::size_t cells = static_cast<std::size_t>(nx_) * nz_;
  auto next = [&](Work::Step s) {
    w.step = s;
    w.shape = 0;
    w.row = -1;
    w.line = 0;
  };
  // One row of one shape: each cell it covers gets its top.
  auto paint = [&](const std::vector<Shape>& shapes, auto&& on_cell) -> long {
    if (w.shape >= shapes.size()) return 0;
    const Shape& s = shapes[w.shape];
    if (w.row < 0) {
      const glm::vec2 a = s.min_xz(), b = s.max_xz();
      w.i0 = std::max(0, index_x(a.x));
      w.i1 = std::min(nx_ - 1, index_x(b.x));
      w.row = std::max(0, index_z(a.y));
      w.k1 = std::min(nz_ - 1, index_z(b.y));
    }
    long used = 1;
    if (w.i0 <= w.i1 && w.row <= w.k1) {
      const int k = w.row;
      for (int i = w.i0; i <= w.i1; ++i) {
        const glm::vec2 c = cell_centre(i, k);
        float top;
        if (s.top_at(c.x, c.y, top)) on_cell(static_cast<std::size_t>(k) * nx_ + i, top);
      }
      used += w.i1 - w.i0;
    }
    if (++w.row > w.k1 || w.i0 > w.i1) {
      ++w.shape;
      w.row = -1;
    }
    return used;
  };
  constexpr double kFar = 1e10;
  // A row of the transform, then (all rows done) a column, which gives the
  // distances in metres.
  auto transform_row = [&](const std::vector<unsigned char>& set) -> long {
    if (!w.grid) {
      const int n = std::max(nx_, nz_);
      w.grid.reset(new double[cells]);  // every cell is written by its row
      w.f.assign(n, 0.0);
      w.d.assign(n, 0.0);
      w.z.assign(n + 1, 0.0);
      w.v.assign(n, 0);
    }
    const std::size_t at = static_cast<std::size_t>(w.line) * nx_;
    double* row = w.grid.get() + at;
    if (std::find(set.begin() + static_cast<std::ptrdiff_t>(at),
                  set.begin() + static_cast<std::ptrdiff_t>(at + nx_),
                  1) == set.begin() + static_cast<std::ptrdiff_t>(at + nx_)) {
      std::fill(row, row + nx_, kFar);  // nothing set in the row: what the transform gives
      return nx_;
    }
    for (int q = 0; q < nx_; ++q) w.f[q] = set[at + q] ? 0.0 : kFar;
    edt_1d(w.f.data(), w.d.data(), nx_, w.v.data(), w.z.data());
    std::copy(w.d.begin(), w.d.begin() + nx_, row);
    return nx_;
  };
  // Columns a few at a time: the rows of the grid are read once for all of them.
  auto transform_columns = [&](int offset) -> long {
    std::vector<float>& out = dist_;
    if (out.size() != 2 * cells) out.assign(2 * cells, 0.0f);
    const int i0 = w.line, n = std::min(Work::kColumns, nx_ - i0);
    if (w.columns.size() != static_cast<std::size_t>(Work::kColumns) * nz_)
      w.columns.assign(static_cast<std::size_t>(Work::kColumns) * nz_, 0.0);
    for (int k = 0; k < nz_; ++k) {
      const double* from = w.grid.get() + static_cast<std::size_t>(k) * nx_ + i0;
      for (int c = 0; c < n; ++c) w.columns[static_cast<std::size_t>(c) * nz_ + k] = from[c];
    }
    for (int c = 0; c < n; ++c) {
      double* col = w.columns.data() + static_cast<std::size_t>(c) * nz_;
      edt_1d(col, w.d.data(), nz_, w.v.data(), w.z.data());
      std::copy(w.d.begin(), w.d.begin() + nz_, col);
    }
    for (int k = 0; k < nz_; ++k) {
      float* to = out.data() + 2 * (static_cast<std::size_t>(k) * nx_ + i0) + offset;
      for (int c = 0; c < n; ++c) {
        float dist =
            static_cast<float>(std::sqrt(w.columns[static_cast<std::size_t>(c) * nz_ + k]));
        dist *= kCell;
        to[2 * c] = dist;
      }
    }
    w.line += n - 1;  // the caller steps past the last
    return static_cast<long>(nz_) * n;
  };

  switch (w.step) {
    case Work::ground: {
      // Each shape paints its top into the cells it covers; the highest top is the ground.
      if (height_.empty()) height_.assign(cells, kNoGround);
      const long used = paint(w.ground_shapes, [&](std::size_t at, float top) {
        height_[at] = std::max(height_[at], top);
      });
      if (w.shape >= w.ground_shapes.size()) next(Work::walls);
      return std::max(used, 1L);
    }
    case Work::walls: {
      // A wall is a cell with no ground, or one the next cell rises or falls from by
      // more than a kerb; a gentler rise is rough going.
      if (w.wall.empty()) {
        w.wall.assign(cells, 0);
        w.hazard.assign(cells, 0);
        rough_.assign(cells, 0.0f);
      }
      const int k = w.line;
      for (int i = 0; i < nx_; ++i) {
        const std::size_t at = static_cast<std::size_t>(k) * nx_ + i;
        if (height_[at] <= kNoGround * 0.5f) {
          w.wall[at] = 1;
          continue;
        }
        float rise = 0.0f;
        const int ia = std::max(i - 1, 0), ib = std::min(i + 1, nx_ - 1);
        for (int kk = std::max(k - 1, 0); kk <= std::min(k + 1, nz_ - 1); ++kk)
          for (int ii = ia; ii <= ib; ++ii)
            rise = std::max(
                rise, std::abs(height_[static_cast<std::size_t>(kk) * nx_ + ii] - height_[at]));
        if (rise > kStep)
          w.wall[at] = 1;
        else if (rise > 0.04f)
          rough_[at] = rise / kStep;
      }
      if (++w.line >= nz_) next(Work::keep_off);
      return nx_;
    }
    case Work::keep_off: {
      const long used = paint(w.keep_off_shapes, [&](std::size_t at, float) { w.wall[at] = 1; });
      if (w.shape >= w.keep_off_shapes.size()) next(Work::hazards);
      return std::max(used, 1L);
    }
    case Work::hazards: {
      const long used = paint(w.hazard_shapes, [&](std::size_t at, float top) {
        const Shape& s = w.hazard_shapes[w.shape];
        const float ground = height_[at];
        const float bottom = top - 2.0f * glm::length(s.half);  // generous: any part low enough
        if (top >= ground - 0.05f && bottom <= ground + kHeadroom) w.hazard[at] = 1;
      });
      if (w.shape >= w.hazard_shapes.size()) next(Work::wall_rows);
      return std::max(used, 1L);
    }
    case Work::wall_rows: {
      const long used = transform_row(w.wall);
      if (++w.line >= nz_) next(Work::wall_columns);
      return used;
    }
    case Work::wall_columns: {
      const long used = transform_columns(0);
      if (++w.line >= nx_) next(Work::hazard_rows);
      return used;
    }
    case Work::hazard_rows: {
      const long used = transform_row(w.hazard);
      if (++w.line >= nz_) next(Work::hazard_columns);
      return used;
    }
    case Work::hazard_columns: {
      const long used = transform_columns(1);
      if (++w.line >= nx_) next(Work::done);
      return used;
    }
    case Work::done:
      break;
  }
  return 1;
}

bool TerrainMap::distances(glm::vec2 p, float& wall, float& hazard) const {
  if (!inside(p)) {
    wall = hazard = 0.0f;
    return false;
  }
  const float gx = (p.x - origin_.x) / kCell - 0.5f, gz = (p.y - origin_.y) / kCell - 0.5f;
  const int i = floor_to_int(gx), k = floor_to_int(gz);
  if (i < 0 || k < 0 || i + 1 >= nx_ || k + 1 >= nz_) {
    wall = sample(dist_, p, 2, 0);
    hazard = sample(dist_, p, 2, 1);
    return true;
  }
  const float u = gx - static_cast<float>(i), v = gz - static_cast<float>(k);
  const float* f = dist_.data() + 2 * (static_cast<std::size_t>(k) * nx_ + i);
  const std::size_t row = 2 * static_cast<std::size_t>(nx_);
  auto mix = [&](std::size_t o) {
    return (f[o] * (1 - u) + f[o + 2] * u) * (1 - v) +
           (f[o + row] * (1 - u) + f[o + row + 2] * u) * v;
  };
  wall = mix(0);
  hazard = mix(1);
  return true;
}

float TerrainMap::sample(const std::vector<float>& f, glm::vec2 p, int stride, int offset) const {
  const int i = index_x(p.x), k = index_z(p.y);
  if (i < 0 || k < 0 || i >= nx_ || k >= nz_) return 0.0f;
  return f[(static_cast<std::size_t>(k) * nx_ + i) * stride + offset];
}

float TerrainMap::smooth(const std::vector<float>& f, glm::vec2 p, int stride, int offset) const {
  const float gx = (p.x - origin_.x) / kCell - 0.5f, gz = (p.y - origin_.y) / kCell - 0.5f;
  const int i = floor_to_int(gx), k = floor_to_int(gz);
  if (i < 0 || k < 0 || i + 1 >= nx_ || k + 1 >= nz_) return sample(f, p, stride, offset);
  const float u = gx - static_cast<float>(i), v = gz - static_cast<float>(k);
  const std::size_t at = (static_cast<std::size_t>(k) * nx_ + i) * stride + offset;
  const std::size_t s = stride, row = static_cast<std::size_t>(nx_) * stride;
  return (f[at] * (1 - u) + f[at + s] * u) * (1 - v) +
         (f[at + row] * (1 - u) + f[at + row + s] * u) * v;
}

}  // namespace engine::autopilot
