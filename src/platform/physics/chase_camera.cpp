#include "platform/physics/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/goal_search.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace engine {

namespace {

std::vector<ChaseCamera*>& registry_of_live() {
  static std::vector<ChaseCamera*> cameras;
  return cameras;
}

// Yaw about the y axis in radians: 0 facing +z, a quarter turn facing +x; pitch and roll drop out.
float heading_of(const glm::quat& q) {
  const glm::vec3 f = q * glm::vec3(0, 0, 1);
  return std::atan2(f.x, f.z);
}

// A step towards `target` that takes `lag` seconds to close most of the gap,
// the same at any frame rate.
float share(float dt, float lag) {
  // With dt equal to lag this gives 0.63, after twice the lag 0.86; a lag of 0 closes the gap at
  // once without dividing by it.
  return lag > 0.0f ? 1.0f - std::exp(-dt / lag) : 1.0f;
}

float wrap(float a) {
  while (a > glm::pi<float>()) a -= glm::two_pi<float>();
  while (a < -glm::pi<float>()) a += glm::two_pi<float>();
  return a;
}

}  // namespace

void ChaseCamera::describe(TypeBuilder<ChaseCamera>& t) {
  t.field("target", &ChaseCamera::target)
      .field("keep_in_view", &ChaseCamera::keep_in_view)
      .field("distance", &ChaseCamera::distance)
      .field("height", &ChaseCamera::height)
      .field("look_height", &ChaseCamera::look_height)
      .field("look_ahead", &ChaseCamera::look_ahead)
      .field("position_lag", &ChaseCamera::position_lag)
      .field("yaw_lag", &ChaseCamera::yaw_lag)
      .field("top_height", &ChaseCamera::top_height)
      .field("min_distance", &ChaseCamera::min_distance)
      .field("top_fov", &ChaseCamera::top_fov)
      .field("top_max_height", &ChaseCamera::top_max_height)
      .field("frame_tag", &ChaseCamera::frame_tag)
      .field("frame_type", &ChaseCamera::frame_type)
      .field("reverse_swing", &ChaseCamera::reverse_swing)
      .field("view", &ChaseCamera::view)
      .op("SwitchView", &ChaseCamera::SwitchView)
      .op("NextView", &ChaseCamera::NextView)
      .check([](ChaseCamera& c, LoadContext& ctx) {
        if (c.distance <= 0.0f || c.position_lag < 0.0f || c.yaw_lag < 0.0f ||
            c.top_height < 0.0f || c.min_distance < 0.0f || c.top_max_height < 0.0f)
          ctx.fail(
              "distance must be above 0; lags, top_height, top_max_height and min_distance not "
              "below 0");
        if (!(c.top_fov >= 10.0f && c.top_fov <= 120.0f)) ctx.fail("top_fov must be 10 to 120");
        if (c.view < kChase || c.view > kTop || (c.view == kTop && c.top_height <= 0.0f))
          ctx.fail("view must be 0 (chase), 1 (high chase) or 2 (top, with a top_height)");
      });
}
KERB_COMPONENT(ChaseCamera)

const std::vector<ChaseCamera*>& ChaseCamera::live() {
  return registry_of_live();
}

void ChaseCamera::on_enable() {
  registry_of_live().push_back(this);
}

void ChaseCamera::on_disable() {
  std::erase(registry_of_live(), this);
  placed_ = false;
}

void ChaseCamera::SwitchView() {
  if (top_height <= 0.0f) return;  // this camera has no top view
  view = view == kTop ? kChase : kTop;
  placed_ = false;  // a cut, not a glide
}

void ChaseCamera::NextView() {
  view = view + 1 > (top_height > 0.0f ? kTop : kHigh) ? kChase : view + 1;
  placed_ = false;
}

void ChaseCamera::target_pose(glm::vec3& position, glm::quat& rotation) const {
  // Where the target is drawn now: between its last two physics steps.
  PhysicsWorld* physics = engine().physics();
  // Fails when the target is not itself a physics body; its scene pose serves then.
  if (physics && physics->drawn_pose(*target, engine().step_fraction(), position, rotation)) return;
  position = target->position();
  rotation = target->rotation();
}

glm::vec3 ChaseCamera::wanted(const glm::vec3& p, float yaw, glm::vec3& look) const {
  const glm::vec3 back(-std::sin(yaw), 0.0f, -std::cos(yaw));
  float speed = 0.0f;
  if (const Rigidbody* rb = target->find_in_parents<Rigidbody>())
    speed = glm::dot(rb->velocity, -back);
  look = p + glm::vec3(0, look_height, 0) -
         back * std::clamp(speed * look_ahead, -distance * 0.3f, distance * 0.5f);
  if (view == kTop) return over_top(p, yaw);
  // Far enough behind that what the target pulls stays in the picture.
  const bool high = view == kHigh;
  float d = high ? distance * 1.3f : distance;
  for (const GameObject* o : keep_in_view)
    if (o && o->active()) d = std::max(d, glm::dot(o->position() - p, back) + 0.4f * distance);
  return p + back * d + glm::vec3(0, high ? height * 2.6f : height, 0);
}

glm::vec3 ChaseCamera::over_top(const glm::vec3& p, float yaw) const {
  // The picture's up is the vehicle's forward. The HUD keeps to the edges: the
  // level, the arrow and the chances along the top, the pedals along the bottom. So
  // the vehicle and the goal are kept inside the middle of the picture: its middle
  // half in height (a little more below the middle than above) and two thirds of
  // its width on the narrowest screen the game lays out for (4:3).
  constexpr float kUp = 0.48f, kDown = 0.5f, kSide = 0.66f, kAspect = 4.0f / 3.0f;
  constexpr float kReach = 3.5f;  // m round each point: a vehicle's or a bay's half length
  const float t = std::tan(glm::radians(top_fov) * 0.5f);
  const glm::vec3 fwd(std::sin(yaw), 0.0f, std::cos(yaw)),
      side(std::cos(yaw), 0.0f, -std::sin(yaw));
  const float low = top_height, high = top_max_height > 0.0f ? top_max_height : 3.0f * top_height;

  // Where the goal sits from the vehicle, in the picture's terms.
  float ahead = 0.0f, across = 0.0f;
  if (const GameObject* goal = nearest_goal(scene(), p, frame_tag, frame_type)) {
    const glm::vec3 to = goal->position() - p;
    ahead = glm::dot(to, fwd);
    across = glm::dot(to, side);
  }
  // Centre between the two; high enough that both fit, within [low, high].
  auto needed = [&](float a, float c) {
    const float up = std::max(0.0f, a) + kReach, down = std::max(0.0f, -a) + kReach;
    return std::max(
        {up / (kUp * t), down / (kDown * t), (std::abs(c) + kReach) / (kSide * t * kAspect)});
  };
  const float h = std::clamp(needed(ahead / 2, across / 2), low, high);
  // At that height the vehicle may stand this far from the centre and stay inside.
  const float reach_up = std::max(0.0f, kDown * t * h - kReach),
              reach_down = std::max(0.0f, kUp * t * h - kReach),
              reach_side = std::max(0.0f, kSide * t * kAspect * h - kReach);
  // The centre sits toward the goal, but no further than keeps the vehicle in; the
  // picture's middle is offset a little up, as the box above is shorter.
  const float ca = std::clamp(ahead / 2, -reach_down, reach_up),
              cs = std::clamp(across / 2, -reach_side, reach_side);
  const float middle = (kDown - kUp) * 0.5f * t * h;
  return p + fwd * (ca - middle) + side * cs + glm::vec3(0, h, 0);
}

void ChaseCamera::place(const glm::vec3& at, const glm::vec3& look, float yaw) {
  GameObject& me = game_object();
  me.set_position(at);
  if (view == kTop) {
    // Straight down, the vehicle's forward at the top of the picture.
    me.set_rotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)) *
                    glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
  } else {
    me.look_at(look);
  }
}

void ChaseCamera::start() {
  if (!target)
    if (Rigidbody* rb = game_object().find_in_parents<Rigidbody>()) target = &rb->game_object();
}

void ChaseCamera::update(float dt) {
  if (!target) return;
  glm::vec3 p;
  glm::quat q;
  target_pose(p, q);
  // The target put somewhere (a level's start pose, a restart) rather than driven
  // there: a cut, not a glide across the yard from where it stood.
  if (placed_ && dt > 0.0f && glm::length(p - target_last_) > kPlacedSpeed * dt) placed_ = false;
  target_last_ = p;
  float heading = heading_of(q);
  // Backing up for a moment swings the chase views round to look the way the
  // vehicle rolls; rolling forward (or standing) for a moment swings them back.
  if (reverse_swing) {
    float speed = 0.0f;
    if (const Rigidbody* rb = target->find_in_parents<Rigidbody>())
      speed = glm::dot(rb->velocity, q * glm::vec3(0, 0, 1));
    back_for_ = speed < -1.0f ? back_for_ + dt : 0.0f;
    ahead_for_ = speed > -0.3f ? ahead_for_ + dt : 0.0f;
    if (back_for_ > 0.6f) back_ = true;
    if (ahead_for_ > 0.8f) back_ = false;
  } else {
    back_ = false;
  }
  if (back_ && view != kTop) heading = wrap(heading + glm::pi<float>());
  if (!placed_) {
    yaw_ = heading;
  } else {
    yaw_ = wrap(yaw_ + wrap(heading - yaw_) * share(dt, yaw_lag));
  }
  glm::vec3 look;
  const glm::vec3 goal = wanted(p, yaw_, look);
  position_ = placed_ ? position_ + (goal - position_) * share(dt, position_lag) : goal;
  placed_ = true;

  // A wall between the vehicle and the camera: in front of the wall, at once.
  glm::vec3 at = position_;
  if (view != kTop)
    if (PhysicsWorld* physics = engine().physics()) {
      const glm::vec3 from = p + glm::vec3(0, look_height, 0);
      const float f = physics->ray_fraction(from, at, target);
      if (f < 1.0f) {
        const float len = glm::length(at - from);
        const float keep = len > 0.0f ? std::min(1.0f, min_distance / len) : 1.0f;
        at = from + (at - from) * std::max(f * 0.9f, keep);
      }
    }
  place(at, look, yaw_);
}

}  // namespace engine
