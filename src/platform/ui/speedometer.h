#pragma once
// The vehicle's speed as the HUD shows it ("23 km/h"), and its gear in a second
// label: "D" going forward, "R" backing up. Measured from how far the vehicle moved
// over game time, so it reads the same whatever moves the vehicle.
#include <glm/glm.hpp>

#include "platform/ui/ui.h"

namespace engine {

class Speedometer : public Text {
 public:
  static void describe(TypeBuilder<Speedometer>& t);
  GameObject* vehicle = nullptr;
  GameObject* gear = nullptr;  // a Text that shows "D" or "R"; optional

  void on_enable() override;
  void update(float dt) override;
  float speed() const { return speed_; }  // metres a second, smoothed; < 0 backing up

 private:
  void show(int kmh, bool reverse);
  glm::vec3 last_{0.0f};
  bool have_last_ = false;
  float speed_ = 0.0f;
  int shown_kmh_ = -1;
  bool reverse_ = false, shown_reverse_ = true;
};

}  // namespace engine
