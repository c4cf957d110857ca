/*
 * Decides each frame whether the body that must park stands inside a marked spot, and switches the
 * spot's trigger volume to match. The search helpers pick the vehicle or its hitched trailer, and
 * the footprint walk feeds that body's box corners, turned into the spot's frame, to the side
 * tests. Sides, heading and speed must all pass before the volume goes on.
 */
#include "platform/physics/parking_spot.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/game_names.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/physics/hitch.h"
#include "platform/physics/physics.h"

namespace engine {

void ParkingSpot::describe(TypeBuilder<ParkingSpot>& t) {
  t.field("center", &ParkingSpot::center)
      .field("w", &ParkingSpot::w)
      .field("l", &ParkingSpot::l)
      .field("way", &ParkingSpot::way)
      .field("tolerance", &ParkingSpot::tolerance)
      .field("speed", &ParkingSpot::speed)
      .field("trailer", &ParkingSpot::trailer)
      .check([](ParkingSpot& s, LoadContext& ctx) {
        // Written as a negated comparison so that a NaN fails too.
        if (!(s.w > 0.0f) || !(s.l > 0.0f)) ctx.fail("w and l must be greater than 0");
        if (s.way < -1 || s.way > 1) ctx.fail("way must be -1, 0 or 1");
        if (!(s.tolerance > 0.0f) || s.tolerance > 45.0f)
          ctx.fail("tolerance must be more than 0 and at most 45 degrees");
        if (!(s.speed >= 0.0f)) ctx.fail("speed must be 0 or more");
      });
}
KERB_COMPONENT(ParkingSpot)

namespace {

// The player's vehicle: the active body with the game's vehicle tag.
GameObject* find_vehicle(Scene& scene) {
  GameObject* found = nullptr;
  scene.visit([&](GameObject& o) {
    // The first match in visiting order wins; later ones are passed over.
    if (!found && o.active() && o.compare_tag(game_names().vehicle_tag) && o.get<Rigidbody>())
      found = &o;
  });
  return found;
}

// The trailer hitched to `vehicle`, if one is on.
GameObject* trailer_of(Scene& scene, const GameObject* vehicle) {
  GameObject* found = nullptr;
  scene.visit([&](GameObject& o) {
    if (found || !o.active()) return;
    const auto* h = o.get<Hitch>();
    if (h && h->enabled() && h->tractor == vehicle && o.get<Rigidbody>()) found = &o;
  });
  return found;
}

// Calls f(corner) for the ground corners of every solid box of `body`.
template <class F>
void footprint(const GameObject& body, const Rigidbody& rb, F&& f) {
  auto visit = [&](const GameObject& o, auto& self) -> void {
    for (auto& c : o.components()) {
      const auto* col = dynamic_cast<const Collider*>(c.get());
      if (!col || !col->enabled() || col->trigger) continue;
      // A collider that belongs to another body nested below this one does not count towards the
      // footprint.
      if (o.find_in_parents<Rigidbody>() != &rb) continue;
      const glm::quat q = o.rotation();
      const glm::vec3 p = o.position();
      const glm::vec3 h = col->size * 0.5f;
      // Only x and z get the half extents; y stays at the collider's centre, since the spot is
      // measured flat.
      for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) f(p + q * (col->center + glm::vec3(sx * h.x, 0, sz * h.z)));
    }
    for (const auto& child : o.children())
      if (child->active()) self(*child, self);
  };
  visit(body, visit);
}

}  // namespace

void ParkingSpot::find_body() {
  vehicle_ = find_vehicle(scene());
  // With `trailer` set and none hitched this is null, so the spot cannot count as parked.
  body_ = vehicle_ && trailer ? trailer_of(scene(), vehicle_) : vehicle_;
}

void ParkingSpot::on_enable() {
  find_body();
  // Sets the volume at once, so it does not keep its loaded state until the next frame.
  update(0.0f);
}

void ParkingSpot::update(float) {
  if (!body_ || !body_->active()) find_body();
  auto* volume = game_object().get<Collider>();
  const Rigidbody* rb = body_ ? body_->get<Rigidbody>() : nullptr;
  // Cleared first, so that without a body everything reads false and the volume goes off.
  left = right = back = front = aligned = slow = parked = false;
  if (rb) {
    // Into the spot's frame: x across, z towards the far end.
    const glm::quat q = game_object().rotation();
    const glm::quat inv = glm::inverse(q);
    const glm::vec3 origin = game_object().position() + q * center;
    glm::vec2 lo(1e9f), hi(-1e9f);
    bool any = false;
    footprint(*body_, *rb, [&](const glm::vec3& c) {
      const glm::vec3 local = inv * (c - origin);
      lo = glm::min(lo, glm::vec2(local.x, local.z));
      hi = glm::max(hi, glm::vec2(local.x, local.z));
      any = true;
    });
    // Without a solid collider the bounds keep their inverted start values, which would pass all
    // four side tests.
    if (any) {
      left = hi.x <= w * 0.5f;
      right = lo.x >= -w * 0.5f;
      back = hi.y <= l * 0.5f;
      front = lo.y >= -l * 0.5f;
    }
    const glm::vec3 fwd = inv * (body_->rotation() * glm::vec3(0, 0, 1));
    const float a = glm::degrees(std::atan2(fwd.x, fwd.z));  // 0: nose to the far end
    // Smallest angle between headings, across the wrap at 180: a = -170 against 180 gives 350,
    // then min(350, 10) = 10 degrees.
    auto off = [&](float want) {
      const float d = std::fmod(std::abs(a - want), 360.0f);
      return std::min(d, 360.0f - d);
    };
    // In a spot wider than long `way` is ignored, and the nose may point to either side.
    if (w > l)
      aligned = std::min(off(90.0f), off(-90.0f)) <= tolerance;
    else if (way > 0)
      aligned = off(0.0f) <= tolerance;
    else if (way < 0)
      aligned = off(180.0f) <= tolerance;
    else
      aligned = std::min(off(0.0f), off(180.0f)) <= tolerance;
    float v = glm::length(rb->velocity);
    // When a trailer parks, the faster of trailer and vehicle counts.
    if (vehicle_ && vehicle_ != body_)
      if (const auto* vr = vehicle_->get<Rigidbody>()) v = std::max(v, glm::length(vr->velocity));
    slow = rb->kinematic || v <= speed;
    parked = left && right && back && front && aligned && slow;
  }
  // Touched only when the state changes, not every frame.
  if (volume && volume->enabled() != parked) volume->set_enabled(parked);
}

}  // namespace engine
