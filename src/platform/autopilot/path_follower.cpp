#include "platform/autopilot/path_follower.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine::autopilot {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kCreep = 0.35f;    // m/s: never stall short of a segment's end
constexpr float kStopped = 0.12f;  // m/s: slow enough to change direction
constexpr float kOverrun = 1.5f;   // m past the path's end before giving it up
constexpr float kLostDistance = 1.2f;
constexpr float kLostHeading = 0.7f;  // rad
// Backing a trailer: the hitch may fold this far before the rig pulls forward to
// try again, and the hitch error closes at this rate per metre backed.
constexpr float kJackknife = 0.6f;  // rad
constexpr float kHitchGain = 1.2f;  // 1/m
// The hitch angle the trailer's pursuit may ask for (as its sine): gentle enough
// that the tractor can always fold it back, even through a player's keys.
constexpr float kHitchWanted = 0.25f;

float wrap(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

}  // namespace

PathFollower::PathFollower(const Plan& plan, const VehicleModel& model, DriveLimits limits)
    : pts_(plan.points), model_(model), lim_(limits) {
  if (pts_.size() < 2) {
    finished_ = true;
    return;
  }
  s_.assign(pts_.size(), 0.0f);
  for (std::size_t i = 1; i < pts_.size(); ++i)
    s_[i] = s_[i - 1] + glm::length(pts_[i].pose.pos() - pts_[i - 1].pose.pos());
  int begin = 0;
  for (int i = 1; i < static_cast<int>(pts_.size()); ++i) {
    const bool last = i + 1 == static_cast<int>(pts_.size());
    if (last || pts_[i + 1].dir != pts_[i].dir) {
      segs_.push_back({begin, i, pts_[i].dir});
      begin = i;
    }
  }
  build_profile();
}

void PathFollower::build_profile() {
  limit_.assign(pts_.size(), lim_.cruise);
  for (std::size_t i = 0; i < pts_.size(); ++i) {
    const float k = std::abs(pts_[i].curvature);
    if (k > 1e-4f) limit_[i] = std::min(limit_[i], std::sqrt(lim_.lateral / k));
  }
  for (std::size_t g = 0; g < segs_.size(); ++g) {
    const Segment& sg = segs_[g];
    limit_[sg.end] = g + 1 == segs_.size() ? std::min(lim_.arrive, limit_[sg.end]) : 0.0f;
    for (int i = sg.end - 1; i >= sg.begin; --i) {
      const float ds = s_[i + 1] - s_[i];
      limit_[i] = std::min(
          limit_[i], std::sqrt(limit_[i + 1] * limit_[i + 1] + 2.0f * lim_.longitudinal * ds));
    }
  }
}

float PathFollower::remaining(int index) const {
  return s_[segs_[seg_].end] - s_[index];
}

// Cascaded: pure pursuit on the trailer's axle (backing, the hitch angle is its
// steering) gives the hitch angle wanted; the tractor's steer then closes the
// hitch on it, with the kinematics of the coupling inverted.
float PathFollower::back_trailer(const Pose& pose, float trailer) {
  const TrailerModel& t = model_.trailer;
  const Pose axle = trailer_pose(model_, pose, trailer);
  const Segment& sg = segs_[seg_];
  constexpr float ld = 6.0f;
  const PathPoint& tail = pts_[sg.end];
  const Pose tail_axle = trailer_pose(model_, tail.pose, tail.trailer);
  float nearest = 1e9f;
  for (int i = std::max(sg.begin, idx_ - 4); i <= std::min(sg.end, idx_ + 60); ++i)
    nearest = std::min(
        nearest,
        glm::length(trailer_pose(model_, pts_[i].pose, pts_[i].trailer).pos() - axle.pos()));
  glm::vec2 aim = tail_axle.pos() - tail_axle.forward() * ld;
  for (int i = idx_; i <= sg.end; ++i) {
    const glm::vec2 q = trailer_pose(model_, pts_[i].pose, pts_[i].trailer).pos();
    if (glm::length(q - axle.pos()) >= ld) {
      aim = q;
      break;
    }
  }
  const glm::vec2 motion = -axle.forward();
  const glm::vec2 to = aim - axle.pos();
  const float alpha = wrap(std::atan2(to.x, to.y) - std::atan2(motion.x, motion.y));
  const float dist = std::max(glm::length(to), 0.5f);
  const float want =
      std::asin(std::clamp(-2.0f * t.length * std::sin(alpha) / dist, -kHitchWanted, kHitchWanted));
  const float hitch = wrap(pose.heading - trailer);
  if (std::abs(hitch) > kJackknife || nearest > 2.0f * kLostDistance) lost_ = true;
  const float k = (kHitchGain * (hitch - want) + std::sin(hitch) / t.length) /
                  std::max(1.0f + t.hitch * std::cos(hitch) / t.length, 0.2f);
  return std::atan(k * model_.wheelbase);
}

VehicleInput PathFollower::step(const Pose& pose, float speed, float dt, const float* trailer) {
  VehicleInput in;
  if (finished_ || segs_.empty()) {
    in.brake = true;
    return in;
  }
  const Segment& sg = segs_[seg_];
  const bool last = seg_ + 1 == static_cast<int>(segs_.size());

  // Progress: the nearest point a little either side of the last one.
  int best = idx_;
  float best_d = 1e9f;
  for (int i = std::max(sg.begin, idx_ - 4); i <= std::min(sg.end, idx_ + 60); ++i) {
    const float d = glm::length(pts_[i].pose.pos() - pose.pos());
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  idx_ = best;
  const PathPoint& near = pts_[idx_];
  const bool backing_rig = sg.dir < 0 && trailer && model_.trailer.present;
  // A backing rig is judged by its trailer (below): the tractor swings wider.
  lost_ = !backing_rig && (best_d > kLostDistance ||
                           std::abs(wrap(near.pose.heading - pose.heading)) > kLostHeading);

  // How far past the segment's end the vehicle is, along the path's last heading.
  const PathPoint& tail = pts_[sg.end];
  const float past = remaining(idx_) < 2.0f ? glm::dot(pose.pos() - tail.pose.pos(),
                                                       tail.pose.forward() * float(sg.dir))
                                            : -1e9f;

  float want;
  if (!last && (remaining(idx_) < 0.2f || past > -0.1f)) {
    want = 0.0f;
    if (std::abs(speed) < kStopped) {  // stopped at the turn-round: the next leg
      ++seg_;
      ++changes_;
      idx_ = segs_[seg_].begin;
      integral_ = 0.0f;
      return step(pose, speed, dt, trailer);
    }
  } else {
    want = std::max(limit_[idx_], past > -0.15f ? lim_.arrive : kCreep);
    if (last && past > 0.0f) want = lim_.arrive;
    if (last && past > kOverrun) {
      finished_ = true;
      in.brake = true;
      return in;
    }
  }
  target_ = want;

  // Pure pursuit on the rear axle: aim at a point a speed-dependent distance on.
  const float ld = std::clamp(1.2f + 0.5f * std::abs(speed), 1.6f, 5.0f);
  glm::vec2 aim =
      tail.pose.pos() + tail.pose.forward() * (float(sg.dir) * (ld + std::max(past, 0.0f)));
  for (int i = idx_; i <= sg.end; ++i)
    if (glm::length(pts_[i].pose.pos() - pose.pos()) >= ld) {
      aim = pts_[i].pose.pos();
      break;
    }
  const glm::vec2 motion = pose.forward() * float(sg.dir);
  const glm::vec2 to = aim - pose.pos();
  const float alpha = wrap(std::atan2(to.x, to.y) - std::atan2(motion.x, motion.y));
  const float dist = std::max(glm::length(to), 0.5f);
  float delta = std::atan(2.0f * model_.wheelbase * std::sin(alpha) / dist);
  if (sg.dir < 0) delta = -delta;
  if (backing_rig) delta = back_trailer(pose, *trailer);
  in.steer = std::clamp(delta / model_.max_steer, -1.0f, 1.0f);

  // Speed: a proportional term within the comfortable limit, and a slow integral
  // that finds the extra push a bump or a slope needs.
  const float v_want = want * float(sg.dir);
  const float err = v_want - speed;
  if (want == 0.0f && std::abs(speed) < kStopped) {
    integral_ = 0.0f;
    in.brake = true;
    return in;
  }
  // Only near the wanted speed, and let go at once when it overshoots: a long
  // pull away must not wind it up into a push past the next stop.
  if (std::abs(err) < 1.0f) integral_ += 0.6f * err * dt;
  if (integral_ * err < 0.0f) integral_ *= 0.8f;
  integral_ = sg.dir > 0 ? std::clamp(integral_, -1.0f, 3.0f) : std::clamp(integral_, -3.0f, 1.0f);
  const float a = std::clamp(2.0f * err, -lim_.longitudinal, lim_.longitudinal) + integral_;
  in.throttle = std::clamp(a / model_.engine_accel, -1.0f, 1.0f);
  return in;
}

}  // namespace engine::autopilot
