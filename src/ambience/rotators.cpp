#include "ambience/rotators.h"

#include "platform/core/registry.h"

namespace kerbside {

void CameraRotater::describe(engine::TypeBuilder<CameraRotater>& t) {
  t.field("speed", &CameraRotater::speed);
}
KERB_COMPONENT(CameraRotater)

void CameraRotater::update(float dt) {
  game_object().rotate_local({0, 1, 0}, speed * dt);
}

void CameraaaRotatee::describe(engine::TypeBuilder<CameraaaRotatee>& t) {
  t.field("target", &CameraaaRotatee::target);
}
KERB_COMPONENT(CameraaaRotatee)

// The centre is taken once: a target that moves later does not move the orbit.
void CameraaaRotatee::start() {
  point = target->position();
  game_object().look_at(point);
}

void CameraaaRotatee::update(float dt) {
  game_object().rotate_around(point, {0, 1, 0}, dt * 10.0f * speedMod);
}

void InernetCheck::describe(engine::TypeBuilder<InernetCheck>& t) {
  t.field("net_button", &InernetCheck::net_button);
}
KERB_COMPONENT(InernetCheck)

}  // namespace kerbside
