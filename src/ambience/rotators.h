#pragma once
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace kerbside {

// Spins its object about its own up axis, `speed` degrees per second of game time.
class CameraRotater : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<CameraRotater>& t);
  float speed = 0.0f;
  void update(float dt) override;
};

// Circles its object around where `target` stood on start, facing that centre.
class CameraaaRotatee : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<CameraaaRotatee>& t);
  engine::GameObject* target = nullptr;
  void start() override;
  void update(float dt) override;

 private:
  float speedMod = 2.0f;  // fixed: 10 × 2 = 20 degrees per second
  glm::vec3 point{0.0f};
};

// Holds the no-connection button for the scene; it has no behaviour.
class InernetCheck : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<InernetCheck>& t);
  engine::GameObject* net_button = nullptr;
  void awake() override {}
};

}  // namespace kerbside
