/*
 * Keeps a camera behind or above a target, easing its position and yaw separately. Each update
 * takes the target's drawn pose, eases the yaw towards its heading, derives a goal and a look
 * point from that yaw, and eases the position towards the goal. In the chase view a ray then pulls
 * the camera in front of walls before it is placed. Clearing placed_ makes the next update jump
 * straight to the goal. Enabled cameras are listed in live(), which the physics world reads to
 * hold them still while it moves bodies for drawing.
 */
#include "platform/physics/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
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
      .op("SwitchView", &ChaseCamera::SwitchView)
      .check([](ChaseCamera& c, LoadContext& ctx) {
        if (c.distance <= 0.0f || c.position_lag < 0.0f || c.yaw_lag < 0.0f ||
            c.top_height < 0.0f || c.min_distance < 0.0f)
          ctx.fail("distance must be above 0; lags, top_height and min_distance not below 0");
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
  top_ = !top_;
  placed_ = false;  // a cut, not a glide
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
  // The look point leads by speed: at distance 10 it shifts at most 5 ahead, or 3 back in reverse.
  look = p + glm::vec3(0, look_height, 0) -
         back * std::clamp(speed * look_ahead, -distance * 0.3f, distance * 0.5f);
  if (top_) return p + glm::vec3(0, top_height, 0) + back * 0.01f;
  // Far enough behind that what the target pulls stays in the picture.
  float d = distance;
  // With distance 10 and a trailer 8 behind, the camera backs off to 8 + 4 = 12.
  for (const GameObject* o : keep_in_view)
    if (o && o->active()) d = std::max(d, glm::dot(o->position() - p, back) + 0.4f * distance);
  return p + back * d + glm::vec3(0, height, 0);
}

void ChaseCamera::place(const glm::vec3& at, const glm::vec3& look, float yaw) {
  GameObject& me = game_object();
  me.set_position(at);
  if (top_) {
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
  const float heading = heading_of(q);
  if (!placed_) {
    yaw_ = heading;
  } else {
    // Wrapping the difference turns the short way: from 170° to -170° is +20°, not -340°.
    yaw_ = wrap(yaw_ + wrap(heading - yaw_) * share(dt, yaw_lag));
  }
  glm::vec3 look;
  const glm::vec3 goal = wanted(p, yaw_, look);
  // position_ stays free of the wall correction below, so the easing carries on undisturbed behind
  // a wall.
  position_ = placed_ ? position_ + (goal - position_) * share(dt, position_lag) : goal;
  placed_ = true;

  // A wall between the vehicle and the camera: in front of the wall, at once.
  glm::vec3 at = position_;
  if (!top_)
    if (PhysicsWorld* physics = engine().physics()) {
      const glm::vec3 from = p + glm::vec3(0, look_height, 0);
      const float f = physics->ray_fraction(from, at, target);
      if (f < 1.0f) {
        const float len = glm::length(at - from);
        const float keep = len > 0.0f ? std::min(1.0f, min_distance / len) : 1.0f;
        // A hit halfway along 10 m puts the camera at 4.5 m; min_distance sets the floor, capped
        // at the full length.
        at = from + (at - from) * std::max(f * 0.9f, keep);
      }
    }
  place(at, look, yaw_);
}

}  // namespace engine
