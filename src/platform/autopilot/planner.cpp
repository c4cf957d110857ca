#include "platform/autopilot/planner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <queue>

#include "platform/autopilot/dubins.h"

namespace engine::autopilot {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kStep = 1.0f;    // m of arc per expansion
constexpr int kSamples = 5;      // poses checked along each arc
constexpr float kBinXZ = 0.5f;   // m
constexpr int kHeadings = 72;    // 5° bins
constexpr float kCoarse = 0.4f;  // m, cells of the distance-to-target field
// Growing this many cells of the field is about as much work as one expansion.
constexpr int kFieldCellsPerExpansion = 32;
constexpr float kInf = std::numeric_limits<float>::infinity();
// m from any wall or hazard the field keeps to, even where it may squeeze.
constexpr float kNearPassage = 0.25f;
constexpr float kSteers[] = {-1.0f, -0.6f, -0.25f, 0.0f, 0.25f, 0.6f, 1.0f};

float wrap(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

// The pose after `s` metres (negative: backwards) on an arc of curvature k, from
// `p` whose heading has the sine and cosine given.
Pose advance(const Pose& p, float sin_h, float cos_h, float k, float s) {
  Pose q;
  q.heading = wrap(p.heading + k * s);
  if (std::abs(k) < 1e-6f) {
    q.x = p.x + sin_h * s;
    q.z = p.z + cos_h * s;
  } else {
    q.x = p.x + (cos_h - std::cos(p.heading + k * s)) / k;
    q.z = p.z + (std::sin(p.heading + k * s) - sin_h) / k;
  }
  return q;
}

Pose advance(const Pose& p, float k, float s) {
  return advance(p, std::sin(p.heading), std::cos(p.heading), k, s);
}

// Shortest distances (m) around walls and hazards from every coarse cell to the
// targets, for a disc as wide as the vehicle; grown outwards from the targets
// until well past the start, a bounded number of cells at a time (grow).
class TargetField {
 public:
  TargetField(const Clearance& c, const std::vector<Shape>& targets, glm::vec2 start, float near)
      : map_(c.map()), near_(near) {
    const TerrainMap& map = c.map();
    origin_ = map.cell_centre(0, 0) - glm::vec2(0.5f * TerrainMap::kCell);
    nx_ = static_cast<int>(std::ceil(map.nx() * TerrainMap::kCell / kCoarse));
    nz_ = static_cast<int>(std::ceil(map.nz() * TerrainMap::kCell / kCoarse));
    dist_.assign(static_cast<std::size_t>(nx_) * nz_, kInf);
    const float hw = c.footprint().half_width();
    wide_wall_ = hw + 0.5f * c.margins().wall;
    wide_hazard_ = hw + 0.5f * c.margins().hazard;
    open_.assign(dist_.size(), kUnknown);
    // The cells in the targets, in rows (the order the queue is filled in decides
    // among paths of equal length).
    glm::vec2 lo(kInf), hi(-kInf);
    for (const Shape& t : targets) {
      lo = glm::min(lo, t.min_xz());
      hi = glm::max(hi, t.max_xz());
    }
    const int i0 = std::max(cell_x(lo.x), 0), i1 = std::min(cell_x(hi.x), nx_ - 1);
    const int k0 = std::max(cell_z(lo.y), 0), k1 = std::min(cell_z(hi.y), nz_ - 1);
    for (int k = k0; k <= k1; ++k)
      for (int i = i0; i <= i1; ++i) {
        const glm::vec2 p = centre(i, k);
        const int at = k * nx_ + i;
        for (const Shape& t : targets)
          if (t.covers(p.x, p.y)) {
            dist_[at] = 0.0f;
            open_[at] = 2;
            queue_.push({0.0f, at});
            break;
          }
      }
    const int si = cell_x(start.x), sk = cell_z(start.y);
    start_cell_ = si >= 0 && sk >= 0 && si < nx_ && sk < nz_ ? sk * nx_ + si : -1;
  }

  // Takes up to `cells` more cells off the queue; true once the field is whole.
  bool grow(int cells) {
    while (!queue_.empty() && cells-- > 0) {
      auto [d, at] = queue_.top();
      queue_.pop();
      if (d > dist_[at]) continue;
      if (d > stop_) {
        queue_ = {};
        break;
      }
      if (at == start_cell_) stop_ = 2.0f * d + 30.0f;
      const int i = at % nx_, k = at / nx_;
      // Sixteen neighbours: knight's moves keep the field within 3% of the true
      // distance in open ground, so the search does not wander sideways.
      static constexpr int kMoves[16][2] = {{1, 0},  {-1, 0},  {0, 1},  {0, -1}, {1, 1},  {1, -1},
                                            {-1, 1}, {-1, -1}, {2, 1},  {2, -1}, {-2, 1}, {-2, -1},
                                            {1, 2},  {1, -2},  {-1, 2}, {-1, -2}};
      for (const auto& m : kMoves) {
        const int ii = i + m[0], kk = k + m[1];
        if (ii < 0 || kk < 0 || ii >= nx_ || kk >= nz_) continue;
        const int to = kk * nx_ + ii;
        // Near a target the vehicle's middle may be closer to walls than half its
        // width (its nose is in a bay): the field may pass there. It never passes
        // through a wall or a hazard, though, nor over a deck's edge.
        const unsigned char need = d < near_ ? 1 : 2;
        if (open_at(to) < need) continue;
        // A knight's move also crosses the two cells beside its line.
        if (std::abs(m[0]) + std::abs(m[1]) == 3 &&
            open_at((k + m[1] / 2) * nx_ + (i + m[0] / 2)) < need)
          continue;
        const float nd = d + kCoarse * std::sqrt(static_cast<float>(m[0] * m[0] + m[1] * m[1]));
        if (nd < dist_[to]) {
          dist_[to] = nd;
          queue_.push({nd, to});
        }
      }
    }
    return queue_.empty();
  }

  float at(glm::vec2 p) const {
    const int i = cell_x(p.x), k = cell_z(p.y);
    if (i < 0 || k < 0 || i >= nx_ || k >= nz_) return kInf;
    return dist_[static_cast<std::size_t>(k) * nx_ + i];
  }

 private:
  glm::vec2 centre(int i, int k) const {
    return origin_ + glm::vec2((i + 0.5f) * kCoarse, (k + 0.5f) * kCoarse);
  }
  int cell_x(float x) const { return floor_to_int((x - origin_.x) / kCoarse); }
  int cell_z(float z) const { return floor_to_int((z - origin_.y) / kCoarse); }

  // 2: room for a disc as wide as the vehicle; 1: at least not in a wall or
  // hazard; worked out for the cells the field reaches only.
  static constexpr unsigned char kUnknown = 3;
  unsigned char open_at(int at) {
    unsigned char& o = open_[static_cast<std::size_t>(at)];
    if (o == kUnknown) {
      float w, h;
      map_.distances(centre(at % nx_, at / nx_), w, h);
      o = w >= wide_wall_ && h >= wide_hazard_ ? 2 : w >= kNearPassage && h >= kNearPassage ? 1 : 0;
    }
    return o;
  }

  const TerrainMap& map_;
  float near_;
  float wide_wall_ = 0.0f, wide_hazard_ = 0.0f;
  glm::vec2 origin_;
  int nx_ = 0, nz_ = 0;
  std::vector<float> dist_;
  std::vector<unsigned char> open_;
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue_;
  int start_cell_ = -1;
  float stop_ = kInf;
};

struct Node {
  Pose pose;
  float trailer = 0.0f;
  float g = 0.0f;
  int parent = -1;
  int dir = 1;
  float curvature = 0.0f;
  float steer = 0.0f;      // fraction of the plan's lock
  float travelled = 0.0f;  // m from the start
};

// Within this distance of the start the vehicle may stay as close to things as it
// already is (it may have stopped nearer a kerb than the margins allow).
constexpr float kEscape = 3.0f;

constexpr float kHitchBin = 0.17f;  // rad, about 10°

std::uint64_t bin_of(const Pose& p, int dir, float hitch) {
  const auto ix =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(floor_to_int(p.x / kBinXZ))) & 0xFFFFF;
  const auto iz =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(floor_to_int(p.z / kBinXZ))) & 0xFFFFF;
  const auto ih = static_cast<std::uint64_t>(
      std::lround((p.heading + kPi) / (2 * kPi) * kHeadings) % kHeadings);
  const auto ia = static_cast<std::uint64_t>(std::lround(wrap(hitch) / kHitchBin) + 16) & 0x1F;
  return (ix << 33) | (iz << 13) | (ih << 6) | (ia << 1) | (dir > 0 ? 1u : 0u);
}

}  // namespace

namespace {

float spot_heading(const Shape& t) {
  return std::atan2(t.axes[2].x, t.axes[2].z);
}

// The headings a spot takes its vehicle at, as the spot's rule has it.
struct SpotHeadings {
  float h[2];
  int n;
  const float* begin() const { return h; }
  const float* end() const { return h + n; }
};
SpotHeadings spot_headings(const Shape& t) {
  const float h = spot_heading(t);
  if (t.park.along_x) return {{wrap(h + 0.5f * kPi), wrap(h - 0.5f * kPi)}, 2};
  if (t.park.way > 0) return {{h, h}, 1};
  if (t.park.way < 0) return {{wrap(h + kPi), h}, 1};
  return {{h, wrap(h + kPi)}, 2};
}

// Parked: the whole footprint inside the spot (a little in from its lines) and the
// heading well within the spot's tolerance, so the stop that follows stays parked.
bool parked_in(const Footprint& f, const Pose& p, const Shape& t) {
  constexpr float kInset = 0.1f;
  bool aligned = false;
  for (float h : spot_headings(t))
    aligned = aligned || std::abs(wrap(p.heading - h)) <= 0.6f * t.park.tolerance;
  if (!aligned) return false;
  const glm::vec2 c(t.center.x, t.center.z);
  const glm::vec2 ax(t.axes[0].x, t.axes[0].z), az(t.axes[2].x, t.axes[2].z);
  const float hw = f.half_width();
  for (float along : {-f.rear(), f.front()})
    for (float side : {-hw, hw}) {
      const glm::vec2 q = p.pos() + p.forward() * along + p.side() * side - c;
      if (std::abs(glm::dot(q, ax)) > t.half.x - kInset ||
          std::abs(glm::dot(q, az)) > t.half.z - kInset)
        return false;
    }
  return true;
}

}  // namespace

bool reaches(const Footprint& f, const Pose& p, const std::vector<Shape>& targets, float depth) {
  for (const Shape& t : targets)
    if (t.park.on && parked_in(f, p, t)) return true;
  const float hw = std::max(f.half_width() - depth, 0.05f);
  const float back = -(f.rear() - depth), ahead = f.front() - depth;
  const glm::vec2 mid = p.pos() + p.forward() * (0.5f * (ahead + back));
  const float reach = 0.5f * (ahead - back) + hw;
  for (const Shape& t : targets) {
    if (t.park.on) continue;
    const glm::vec2 lo = t.min_xz(), hi = t.max_xz();
    const glm::vec2 c = 0.5f * (lo + hi);
    if (glm::length(c - mid) > reach + 0.5f * glm::length(hi - lo)) continue;
    const int along = std::max(2, static_cast<int>(std::ceil((ahead - back) / 0.25f)));
    for (int a = 0; a <= along; ++a)
      for (int s = -2; s <= 2; ++s) {
        const glm::vec2 q = p.pos() + p.forward() * (back + (ahead - back) * a / along) +
                            p.side() * (hw * static_cast<float>(s) * 0.5f);
        if (t.covers(q.x, q.y)) return true;
      }
  }
  return false;
}

std::vector<Arrival> arrivals(const Footprint& fp, const std::vector<Shape>& targets,
                              bool reverse) {
  std::vector<Arrival> out;
  for (const Shape& t : targets) {
    const glm::vec2 c(t.center.x, t.center.z);
    if (t.park.on) {
      // A spot: the footprint's middle on the spot's, along it, driven or backed in.
      for (float h : spot_headings(t)) {
        const Pose at{0, 0, h};
        const glm::vec2 axle = c - at.forward() * (0.5f * (fp.front() - fp.rear()));
        out.push_back({Pose{axle.x, axle.y, h}, 1});
        if (reverse) out.push_back({Pose{axle.x, axle.y, h}, -1});
      }
      continue;
    }
    for (int axis : {0, 2}) {
      glm::vec2 d(t.axes[axis].x, t.axes[axis].z);
      if (glm::length(d) < 0.5f) continue;
      d = glm::normalize(d);
      for (float sign : {1.0f, -1.0f}) {
        const glm::vec2 in = d * sign;  // the way into the target
        const glm::vec2 nose_at = c - in * (fp.front() + 0.05f);
        out.push_back({Pose{nose_at.x, nose_at.y, std::atan2(in.x, in.y)}, 1});
        if (reverse) {
          const glm::vec2 tail_at = c - in * (fp.rear() + 0.05f);
          out.push_back({Pose{tail_at.x, tail_at.y, std::atan2(-in.x, -in.y)}, -1});
        }
      }
    }
  }
  return out;
}

Goal goal_of(const Footprint& fp, std::vector<Shape> regions, bool reverse) {
  Goal g;
  g.arrivals = arrivals(fp, regions, reverse);
  g.regions = std::move(regions);
  return g;
}

namespace {

Pose flipped(const Pose& p) {
  return Pose{p.x, p.z, wrap(p.heading + kPi)};
}

// A Dubins shot from `from` to the arrival, forwards or backing the whole way,
// if every pose on it fits.
std::vector<PathPoint> shot(const Clearance& clearance, const Pose& from, const Arrival& a,
                            float radius) {
  std::vector<PathPoint> out;
  if (glm::length(a.pose.pos() - from.pos()) > 25.0f) return out;
  // No longer than this many steps of 0.2 m: a long way round is no shortcut.
  const float longest = 2.5f * glm::length(a.pose.pos() - from.pos()) + 6.0f;
  auto n = static_cast<std::size_t>(std::max(0.0f, std::floor(longest / 0.2f)));
  while (static_cast<float>(n + 1) * 0.2f <= longest) ++n;
  while (n > 0 && static_cast<float>(n) * 0.2f > longest) --n;
  // Each step is tested as it comes: the first that does not fit ends the shot.
  auto take = [&](const DubinsStep& s) {
    const Pose p = a.dir > 0 ? s.pose : flipped(s.pose);
    if (!clearance.fits(p)) return false;
    out.push_back({Pose{p.x, p.z, wrap(p.heading)}, 0.0f, a.dir, s.curvature});
    return true;
  };
  const bool whole = a.dir > 0 ? dubins_walk(from, a.pose, radius, 0.2f, n, take)
                               : dubins_walk(flipped(from), flipped(a.pose), radius, 0.2f, n, take);
  if (!whole) out.clear();
  return out;
}

}  // namespace

namespace {

struct Bin {
  int best = -1;  // the cheapest node seen in it
  bool closed = false;
};

// The bins by key, in one open-addressed table: the search's most frequent lookup.
// A reference it gives lasts until the next new key.
class Bins {
 public:
  Bins() { grow(1 << 14); }
  Bin& operator[](std::uint64_t key) {
    if ((size_ + 1) * 2 > slots_.size()) grow(slots_.size() * 2);
    for (std::size_t i = spread(key) & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) {
        s.used = true;
        s.key = key;
        ++size_;
        return s.bin;
      }
      if (s.key == key) return s.bin;
    }
  }
  // The bin, if the key has one yet (adds none).
  const Bin* find(std::uint64_t key) const {
    for (std::size_t i = spread(key) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.bin;
    }
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    Bin bin;
    bool used = false;
  };
  static std::size_t spread(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
  }
  void grow(std::size_t n) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(n, Slot{});
    mask_ = n - 1;
    size_ = 0;
    for (const Slot& s : old)
      if (s.used) (*this)[s.key] = s.bin;
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0, size_ = 0;
};

}  // namespace

struct Search::Impl {
  Impl(const Clearance& clearance, const Clearance* trailer, const VehicleModel& model,
       const Pose& start, float trailer_start, Goal goal, const PlannerSettings& settings,
       const Impl* same_field);

  // Once the field is whole: the start on the open list, the finishing curves.
  void begin();
  // The search: one node off the open list and its arcs; true when it ends there.
  bool step();
  // The arcs from node `at`, forwards and (when allowed) backwards; true when one
  // of them reaches the goal.
  bool expand(int at);
  // Whether a pose along the arc from `from` (heading's sine and cosine given)
  // reaches the goal.
  bool reaches_on_the_way(const Pose& from, float k, int dir, float sin_h, float cos_h) const;
  // The chain of nodes as points every 0.2 m, the finishing curve after them.
  Plan rebuild() const;
  // Length, changes of direction and the room along the path.
  void measure(Plan& plan) const;
  float heuristic(const Pose& p) const;

  Clearance clearance;
  Clearance escape;  // the margins the start allows, near the start
  std::optional<Clearance> trailer;
  VehicleModel model;
  Pose start;
  float trailer_start;
  Goal goal;
  PlannerSettings settings;
  const Footprint& fp;
  float lock = 0.0f;    // 1/m, the tightest curve the plan may use
  float nose = 0.0f;    // m, the footprint's middle ahead of the axle
  float radius = 0.0f;  // m, of the finishing curves
  std::shared_ptr<TargetField> field;
  bool begun = false;         // the field is whole and the start is on the open list
  std::vector<Arrival> ends;  // arrivals the vehicle fits at, forwards first

  std::vector<Node> nodes;
  Bins bins;
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  int expanded = 0;
  int reached = -1;  // the node the path ends at
  std::vector<PathPoint> finish;
  bool over = false;
};

namespace {

Margins loose_margins(const Clearance& c, const Pose& start) {
  const Margins& m = c.margins();
  return {std::min(m.wall, 0.8f * c.nearest_wall(start)),
          std::min(m.hazard, 0.8f * c.nearest_hazard(start))};
}

}  // namespace

Search::Impl::Impl(const Clearance& clearance_, const Clearance* trailer_, const VehicleModel& m,
                   const Pose& start_, float trailer_start_, Goal goal_,
                   const PlannerSettings& settings_, const Impl* same_field)
    : clearance(clearance_),
      escape(clearance_.map(), clearance_.footprint(), loose_margins(clearance_, start_)),
      model(m),
      start(start_),
      trailer_start(trailer_start_),
      goal(std::move(goal_)),
      settings(settings_),
      fp(clearance_.footprint()) {
  if (trailer_) trailer.emplace(*trailer_);
  if (goal.regions.empty()) {
    over = true;
    return;
  }
  const Margins &a = clearance.margins(), &b = same_field ? same_field->clearance.margins() : a;
  if (same_field && same_field->field && a.wall == b.wall && a.hazard == b.hazard)
    field = same_field->field;
  else
    field = std::make_shared<TargetField>(clearance, goal.regions, start.pos(),
                                          0.5f * (fp.front() + fp.rear()) + fp.half_width());
  lock = std::tan(model.max_steer * settings.steer_fraction) / model.wheelbase;
  nose = 0.5f * (fp.front() - fp.rear());
  radius = 1.05f / lock;
}

void Search::Impl::begin() {
  begun = true;
  // No way round the walls for a disc as wide as the vehicle: nor for the vehicle.
  bool connected = reaches(fp, start, goal.regions, 0.0f);
  for (const auto& c : fp.circles())
    connected = connected || field->at(fp.circle_centre(start, c)) != kInf;
  if (!connected) {
    over = true;
    return;
  }
  nodes.reserve(1 << 14);
  nodes.push_back({start, trailer_start, 0.0f, -1, 1, 0.0f, 0.0f, 0.0f});
  open.push({heuristic(start), 0});
  if (reaches(fp, start, goal.regions, settings.depth)) {
    reached = 0;
    over = true;
  }
  // Near the goal, a direct curve into it; not for a trailer, whose swing it ignores.
  if (!trailer)
    for (const Arrival& a : goal.arrivals)
      if ((a.dir > 0 || settings.reverse) && clearance.fits(a.pose)) ends.push_back(a);
  std::stable_sort(ends.begin(), ends.end(),
                   [](const Arrival& a, const Arrival& b) { return a.dir > b.dir; });
}

float Search::Impl::heuristic(const Pose& p) const {
  const glm::vec2 mid = p.pos() + p.forward() * nose;
  float straight = kInf;
  for (const Shape& t : goal.regions)
    straight = std::min(straight, glm::length(glm::max(glm::max(t.min_xz() - mid, mid - t.max_xz()),
                                                       glm::vec2(0.0f))));
  float d = field->at(mid);
  if (d == kInf) d = straight + 50.0f;
  return std::max(0.0f, std::max(d, straight) - 0.5f * (fp.front() + fp.rear()));
}

bool Search::Impl::step() {
  if (open.empty() || expanded >= settings.max_expansions) return true;
  const int at = open.top().second;
  open.pop();
  const Node& cur = nodes[at];
  Bin& here = bins[bin_of(cur.pose, cur.dir, cur.pose.heading - cur.trailer)];
  if (here.closed) return false;
  here.closed = true;
  ++expanded;
  const float to_go = ends.empty() ? kInf : heuristic(cur.pose);
  if (to_go < settings.shot_always || (to_go < settings.shot_often && expanded % 8 == 1)) {
    for (const Arrival& a : ends) {
      finish = shot(clearance, cur.pose, a, radius);
      if (!finish.empty()) {
        reached = at;
        return true;
      }
    }
  }
  return expand(at);
}

bool Search::Impl::reaches_on_the_way(const Pose& from, float k, int dir, float sin_h,
                                      float cos_h) const {
  for (int s = 1; s <= kSamples; ++s)
    if (reaches(fp, advance(from, sin_h, cos_h, k, dir * kStep * s / kSamples), goal.regions,
                settings.depth))
      return true;
  return false;
}

bool Search::Impl::expand(int at) {
  const Node cur = nodes[at];  // a copy: the list grows below
  const PlannerSettings& c = settings;
  const float sin_h = std::sin(cur.pose.heading), cos_h = std::cos(cur.pose.heading);
  for (int dir : {1, -1}) {
    if (dir < 0 && !settings.reverse) continue;
    for (float steer : kSteers) {
      const float k = steer * lock;
      // The cost of the arc without its room and rough going, which only add to it.
      auto least_cost = [&](float len) {
        float g = cur.g + len * (dir < 0 ? c.reverse_cost : 1.0f);
        g += len * (c.steer_cost * std::abs(steer));
        g += c.steer_change_cost * std::abs(steer - cur.steer);
        if (at != 0 && dir != cur.dir) g += c.switch_cost;
        if (at == 0 && dir < 0) g += c.back_away_cost;
        return g;
      };
      if (!trailer) {
        // An arc ending in a bin already closed, or held by as cheap a node, is
        // passed over unless it reaches the goal on the way: that costs none of
        // the clearance tests below and drops what they would have dropped.
        const Pose end = advance(cur.pose, sin_h, cos_h, k, dir * kStep * kSamples / kSamples);
        const Bin* there = bins.find(bin_of(end, dir, end.heading - cur.trailer));
        if (there &&
            (there->closed || (there->best >= 0 && nodes[there->best].g <= least_cost(kStep)))) {
          if (!reaches_on_the_way(cur.pose, k, dir, sin_h, cos_h)) continue;
        } else if (!reaches_on_the_way(cur.pose, k, dir, sin_h, cos_h)) {
          // Every pose of the arc is tested below whatever the order: where it is
          // blocked, its far end mostly is, and one test then tells.
          const bool near_start = cur.travelled + kStep < kEscape;
          if (!(near_start ? escape : clearance).fits(end, end.forward(), nullptr)) continue;
        }
      }
      Pose p = cur.pose;
      float tr = cur.trailer;
      bool ok = true, hit = false;
      float room = 1e9f, rough = 0.0f;
      int used = kSamples;
      for (int s = 1; s <= kSamples; ++s) {
        const Pose before = p;
        p = advance(cur.pose, sin_h, cos_h, k, dir * kStep * s / kSamples);
        float r;
        const bool near_start = cur.travelled + kStep * s / kSamples < kEscape;
        const glm::vec2 ahead = p.forward();
        if (!(near_start ? escape : clearance).fits(p, ahead, &r)) {
          ok = false;
          break;
        }
        room = std::min(room, r);
        if (trailer) {
          tr = wrap(tr + trailer_turn(model, before, tr, k) * dir * kStep / kSamples);
          if (std::abs(wrap(p.heading - tr)) > model.trailer.max_angle ||
              !trailer->fits(trailer_pose(model, p, tr), &r)) {
            ok = false;
            break;
          }
          room = std::min(room, r);
        }
        rough = std::max(rough, clearance.map().roughness(p.pos() + ahead * nose));
        if (reaches(fp, p, goal.regions, settings.depth)) {
          hit = true;
          used = s;
          break;
        }
      }
      if (!ok) continue;
      const float len = kStep * used / kSamples;
      float g = cur.g + len * (dir < 0 ? c.reverse_cost : 1.0f);
      g += len * (c.steer_cost * std::abs(steer) +
                  c.tight_cost * std::max(0.0f, 1.0f - room / c.roomy) + c.rough_cost * rough);
      g += c.steer_change_cost * std::abs(steer - cur.steer);
      if (at != 0 && dir != cur.dir) g += c.switch_cost;
      if (at == 0 && dir < 0) g += c.back_away_cost;
      const Node n{p, tr, g, at, dir, k, steer, cur.travelled + len};
      if (hit) {
        nodes.push_back(n);
        reached = static_cast<int>(nodes.size()) - 1;
        return true;
      }
      Bin& there = bins[bin_of(p, dir, p.heading - tr)];
      if (there.closed || (there.best >= 0 && nodes[there.best].g <= g)) continue;
      nodes.push_back(n);
      const int idx = static_cast<int>(nodes.size()) - 1;
      there.best = idx;
      open.push({g + c.weight * heuristic(p), idx});
    }
  }
  return false;
}

Plan Search::Impl::rebuild() const {
  Plan plan;
  plan.expanded = expanded;
  if (reached < 0) return plan;
  // Back along the parents, then each arc again in samples of a fifth of a metre.
  std::vector<int> chain;
  for (int i = reached; i >= 0; i = nodes[i].parent) chain.push_back(i);
  std::reverse(chain.begin(), chain.end());
  plan.points.push_back({start, trailer_start, chain.size() > 1 ? nodes[chain[1]].dir : 1, 0.0f});
  for (std::size_t c = 1; c < chain.size(); ++c) {
    const Node& from = nodes[chain[c - 1]];
    const Node& to = nodes[chain[c]];
    const float total = std::abs(to.curvature) < 1e-6f
                            ? glm::length(to.pose.pos() - from.pose.pos())
                            : std::abs(wrap(to.pose.heading - from.pose.heading) / to.curvature);
    const int n = std::max(1, static_cast<int>(std::lround(total / 0.2f)));
    float tr = from.trailer;
    Pose at = from.pose;
    for (int s = 1; s <= n; ++s) {
      const Pose next = advance(from.pose, to.curvature, to.dir * total * s / n);
      if (trailer) tr = wrap(tr + trailer_turn(model, at, tr, to.curvature) * to.dir * total / n);
      at = next;
      plan.points.push_back({next, tr, to.dir, to.curvature});
    }
  }
  for (const PathPoint& p : finish) plan.points.push_back(p);
  if (!finish.empty() && plan.points.size() > 1) plan.points[0].dir = plan.points[1].dir;
  plan.found = true;
  measure(plan);
  return plan;
}

void Search::Impl::measure(Plan& plan) const {
  plan.tightest = 1e9f;
  for (std::size_t i = 0; i < plan.points.size(); ++i) {
    if (i > 0) {
      plan.length += glm::length(plan.points[i].pose.pos() - plan.points[i - 1].pose.pos());
      if (i > 1 && plan.points[i].dir != plan.points[i - 1].dir) ++plan.reversals;
    }
    PathPoint& pt = plan.points[i];
    pt.room = clearance.nearest(pt.pose);
    if (trailer)
      pt.room = std::min(pt.room, trailer->nearest(trailer_pose(model, pt.pose, pt.trailer)));
    plan.tightest = std::min(plan.tightest, pt.room);
  }
}

Search::Search(const Clearance& clearance, const Clearance* trailer, const VehicleModel& model,
               const Pose& start, float trailer_start, Goal goal, const PlannerSettings& settings,
               const Search* same_field)
    : impl_(std::make_unique<Impl>(clearance, trailer, model, start, trailer_start, std::move(goal),
                                   settings, same_field ? same_field->impl_.get() : nullptr)) {}

Search::~Search() = default;

int Search::run(int budget) {
  Impl& s = *impl_;
  int used = 0;
  if (!s.over && !s.begun) {
    // The field first, kFieldCellsPerExpansion cells for each unit of the budget.
    const int cells = std::max(budget, 0) * kFieldCellsPerExpansion;
    int left = cells;
    bool whole = false;
    while (left > 0 && !whole) {
      const int slice = std::min(left, 4096);
      whole = s.field->grow(slice);
      left -= slice;
    }
    used = (cells - std::max(left, 0) + kFieldCellsPerExpansion - 1) / kFieldCellsPerExpansion;
    if (!whole) return std::max(used, 1);
    s.begin();
  }
  const int until = s.expanded + std::max(budget - used, 0);
  const int before = s.expanded;
  while (!s.over && s.expanded < until) s.over = s.step();
  return std::max(used + s.expanded - before, 1);
}

bool Search::done() const {
  return impl_->over;
}

int Search::expanded() const {
  return impl_->expanded;
}

Plan Search::plan() const {
  return impl_->rebuild();
}

Plan plan_path(const Clearance& clearance, const Clearance* trailer, const VehicleModel& model,
               const Pose& start, float trailer_start, const std::vector<Shape>& targets,
               const PlannerSettings& settings) {
  Search search(clearance, trailer, model, start, trailer_start,
                goal_of(clearance.footprint(), targets, settings.reverse), settings);
  while (!search.done()) search.run(settings.max_expansions);
  return search.plan();
}

}  // namespace engine::autopilot
