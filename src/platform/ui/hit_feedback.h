#pragma once
// What a hit feels like: the hazard flashes, the view shakes briefly and an impact
// sounds (the game's own vibration call rumbles a gamepad). On the vehicle, beside
// the game's contact rules; it changes nothing the game reads.
#include <glm/glm.hpp>
#include <string>

#include "platform/core/component.h"

namespace engine {

class HitFeedback : public Component {
 public:
  static void describe(TypeBuilder<HitFeedback>& t);
  std::string hazard_tags = "Enemy Enemy2 Enemy3";  // tags that count as a hit
  float shake = 0.18f;                              // metres the view moves at the hit
  float shake_time = 0.35f;                         // seconds the shake lasts

  void on_trigger_enter(GameObject& other) override { hit(other); }
  void on_collision_enter(GameObject& other) override { hit(other); }
  void update(float dt) override;
  void on_disable() override;

  // Where the view is pushed now (add to the camera's position when drawing).
  glm::vec3 shake_offset() const;
  int hits() const { return hits_; }

 private:
  void hit(GameObject& other);
  bool is_hazard(const std::string& tag) const;
  float left_ = 0.0f;  // seconds of shake still to run
  int hits_ = 0;
};

}  // namespace engine
