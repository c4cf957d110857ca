#include "platform/physics/speed_limit.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/physics/vehicle.h"

namespace engine {

void SpeedLimit::describe(TypeBuilder<SpeedLimit>& t) {
  t.field("w", &SpeedLimit::w)
      .field("l", &SpeedLimit::l)
      .field("speed", &SpeedLimit::speed)
      .check([](SpeedLimit& s, LoadContext& ctx) {
        if (!(s.w > 0.0f) || !(s.l > 0.0f)) ctx.fail("w and l must be greater than 0");
        if (!(s.speed > 0.0f)) ctx.fail("speed must be greater than 0");
      });
}
KERB_COMPONENT(SpeedLimit)

bool SpeedLimit::inside(const GameObject& o) const {
  const glm::vec3 local =
      glm::inverse(game_object().rotation()) * (o.position() - game_object().position());
  return std::abs(local.x) <= w * 0.5f && std::abs(local.z) <= l * 0.5f;
}

// Holds each powered vehicle inside (and lets go of one that has left, or of all
// when the limit goes off). Nothing is kept between frames: the vehicle's own
// field says what holds it.
void SpeedLimit::apply(bool on) {
  // A walk of the whole scene every frame cost more than the rest of a cargo
  // level's logic: the vehicles are looked for again only when what is live changes.
  if (seen_ != scene().live_version()) {
    vehicles_.clear();
    scene().visit([&](GameObject& o) {
      if (!o.active()) return;
      if (auto* v = o.get<Vehicle>()) vehicles_.push_back(v);
    });
    seen_ = scene().live_version();
  }
  for (Vehicle* v : vehicles_) {
    if (!v->powered()) continue;
    if (on && inside(v->game_object()))
      v->speed_limit = speed;
    else if (v->speed_limit == speed)
      v->speed_limit = 0.0f;
  }
}

void SpeedLimit::update(float) {
  apply(true);
}

void SpeedLimit::on_disable() {
  apply(false);
}

}  // namespace engine
