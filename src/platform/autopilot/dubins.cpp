/*
 * Tries six ways of joining two poses with arcs and lines, keeps the shortest and walks it in
 * small steps. dubins_walk restates both poses in a frame where the radius is 1 and the target
 * lies on the x axis, solve gives the three leg lengths for one pattern of turns, and move turns
 * each leg back into poses in metres. Every step goes to a callback that can end the walk early.
 * dubins_path is the same walk with a callback that collects the steps. Nothing is kept between
 * calls.
 */
#include "platform/autopilot/dubins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace engine::autopilot {

namespace {

constexpr double kPi = 3.14159265358979323846;

// fmod keeps the sign of its input, so a negative remainder is lifted by one turn: -pi/2 becomes
// 3pi/2. Arc lengths need this, as a leg is driven forwards only.
double mod2pi(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

// In the usual frame (angle from +x, counter-clockwise): 'L' turns left.
struct Word {
  std::array<char, 3> turns;
  // For an arc this is also the angle turned; for 'S' it is the distance divided by the radius.
  std::array<double, 3> lengths;  // in radii
  bool ok = false;
};

Word solve(int type, double a, double b, double d) {
  // Start at the origin with angle a, target at (d, 0) with angle b, turning radius 1. A pattern
  // that cannot join them returns with ok false.
  const double sa = std::sin(a), sb = std::sin(b), ca = std::cos(a), cb = std::cos(b);
  const double cab = std::cos(a - b);
  Word w;
  switch (type) {
    case 0: {  // LSL
      const double p2 = 2 + d * d - 2 * cab + 2 * d * (sa - sb);
      if (p2 < 0) return w;
      const double tmp = std::atan2(cb - ca, d + sa - sb);
      w = {{'L', 'S', 'L'}, {mod2pi(-a + tmp), std::sqrt(p2), mod2pi(b - tmp)}, true};
      break;
    }
    case 1: {  // RSR
      const double p2 = 2 + d * d - 2 * cab + 2 * d * (sb - sa);
      if (p2 < 0) return w;
      const double tmp = std::atan2(ca - cb, d - sa + sb);
      w = {{'R', 'S', 'R'}, {mod2pi(a - tmp), std::sqrt(p2), mod2pi(-b + tmp)}, true};
      break;
    }
    case 2: {  // LSR
      const double p2 = -2 + d * d + 2 * cab + 2 * d * (sa + sb);
      // The line crosses between the two turning circles, so it exists only when their centres are
      // at least two radii apart.
      if (p2 < 0) return w;
      const double p = std::sqrt(p2);
      const double tmp = std::atan2(-ca - cb, d + sa + sb) - std::atan2(-2.0, p);
      w = {{'L', 'S', 'R'}, {mod2pi(-a + tmp), p, mod2pi(-mod2pi(b) + tmp)}, true};
      break;
    }
    case 3: {  // RSL
      const double p2 = d * d - 2 + 2 * cab - 2 * d * (sa + sb);
      if (p2 < 0) return w;
      const double p = std::sqrt(p2);
      const double tmp = std::atan2(ca + cb, d - sa - sb) - std::atan2(2.0, p);
      w = {{'R', 'S', 'L'}, {mod2pi(a - tmp), p, mod2pi(b - tmp)}, true};
      break;
    }
    case 4: {  // RLR
      const double c = (6 - d * d + 2 * cab + 2 * d * (sa - sb)) / 8;
      // Three arcs work only for close poses: with a = b = 0, c is (8 - d * d) / 8, which passes
      // -1 once d exceeds 4.
      if (std::abs(c) > 1) return w;
      const double p = mod2pi(2 * kPi - std::acos(c));
      const double t = mod2pi(a - std::atan2(ca - cb, d - sa + sb) + p / 2);
      w = {{'R', 'L', 'R'}, {t, p, mod2pi(a - b - t + p)}, true};
      break;
    }
    default: {  // LRL
      const double c = (6 - d * d + 2 * cab + 2 * d * (-sa + sb)) / 8;
      if (std::abs(c) > 1) return w;
      const double p = mod2pi(2 * kPi - std::acos(c));
      const double t = mod2pi(-a - std::atan2(ca - cb, d + sa - sb) + p / 2);
      w = {{'L', 'R', 'L'}, {t, p, mod2pi(mod2pi(b) - a - t + p)}, true};
      break;
    }
  }
  return w;
}

// `p` moved `s` along an arc of curvature k; `sin_h`, `cos_h` of p's heading.
Pose move(const Pose& p, float sin_h, float cos_h, float k, float s) {
  Pose q;
  q.heading = p.heading + k * s;
  // A straight leg has k = 0, and the arc formulas below would divide by it.
  if (std::abs(k) < 1e-6f) {
    q.x = p.x + sin_h * s;
    q.z = p.z + cos_h * s;
  } else {
    q.x = p.x + (cos_h - std::cos(q.heading)) / k;
    q.z = p.z + (std::sin(q.heading) - sin_h) / k;
  }
  return q;
}

}  // namespace

bool dubins_walk(const Pose& from, const Pose& to, float radius, float spacing,
                 std::size_t max_steps, const std::function<bool(const DubinsStep&)>& take) {
  // Our heading runs clockwise from +z; the usual frame's angle runs
  // counter-clockwise from +x, so a left turn there lowers our heading.
  const double phi0 = kPi / 2 - from.heading, phi1 = kPi / 2 - to.heading;
  const double dx = to.x - from.x, dy = to.z - from.z;
  const double d = std::sqrt(dx * dx + dy * dy) / radius;
  const double theta = mod2pi(std::atan2(dy, dx));
  const double a = mod2pi(phi0 - theta), b = mod2pi(phi1 - theta);
  Word best;
  double best_len = std::numeric_limits<double>::infinity();
  for (int type = 0; type < 6; ++type) {
    const Word w = solve(type, a, b, d);
    if (!w.ok) continue;
    const double len = w.lengths[0] + w.lengths[1] + w.lengths[2];
    // On a tie the lower type stays, so equal poses give the same path each time.
    if (len < best_len) {
      best_len = len;
      best = w;
    }
  }
  if (!best.ok) return false;
  float k[3], len[3];
  int n[3];
  std::size_t steps = 0;
  for (int seg = 0; seg < 3; ++seg) {
    k[seg] = best.turns[seg] == 'S' ? 0.0f : (best.turns[seg] == 'L' ? -1.0f : 1.0f) / radius;
    len[seg] = static_cast<float>(best.lengths[seg]) * radius;
    // Rounded up so that no step exceeds the spacing: 1.1 m at 0.2 m gives 6 steps. A leg of zero
    // length gives none.
    n[seg] = static_cast<int>(std::ceil(len[seg] / spacing));
    steps += static_cast<std::size_t>(std::max(n[seg], 0));
  }
  // Checked before the first call to `take`, so a path that is too long costs no callbacks.
  if (steps > max_steps) return false;
  Pose at = from;
  for (int seg = 0; seg < 3; ++seg) {
    // Each pose is worked out from the leg's start, not from the pose before, so rounding does not
    // build up along the leg.
    const Pose start = at;
    const float sin_h = std::sin(start.heading), cos_h = std::cos(start.heading);
    for (int i = 1; i <= n[seg]; ++i) {
      at = move(start, sin_h, cos_h, k[seg],
                len[seg] * static_cast<float>(i) / static_cast<float>(n[seg]));
      if (!take({at, k[seg]})) return false;
    }
  }
  // Solved wrongly (or numerically off): no shortcut rather than a bad one.
  const float turn = std::remainder(at.heading - to.heading, 2.0f * static_cast<float>(kPi));
  return !(std::hypot(at.x - to.x, at.z - to.z) > 0.05f || std::abs(turn) > 0.02f);
}

std::vector<DubinsStep> dubins_path(const Pose& from, const Pose& to, float radius, float spacing) {
  std::vector<DubinsStep> out;
  const bool whole = dubins_walk(from, to, radius, spacing, static_cast<std::size_t>(-1),
                                 [&](const DubinsStep& s) {
                                   out.push_back(s);
                                   return true;
                                 });
  // The walk may fail after steps were already collected; a partial path is never returned.
  if (!whole) out.clear();
  return out;
}

}  // namespace engine::autopilot
