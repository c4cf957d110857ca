#pragma once
// A barrier arm across the road that lifts and drops on a fixed cycle: down for
// `down` seconds, lifting for `travel`, up, dropping for `travel` (the whole cycle
// `period` seconds, `phase` seconds in at the level's start). It keeps the level's
// own clock, counted in physics steps from the moment the level starts, so a
// drive, its replay and the proofs meet the arm in the same place at the same step.
// The arm is an "Enemy3" barrier: hitting it costs a chance.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/moving.h"

namespace kerbside {

class CrossingBar : public engine::Component, public engine::Moving {
 public:
  static void describe(engine::TypeBuilder<CrossingBar>& t);
  float period = 10.0f;  // s, one whole cycle
  float down = 4.0f;     // s across the road
  float travel = 1.0f;   // s to lift, and to drop
  float lift = 2.6f;     // m it rises, clear of a car's roof
  float phase = 0.0f;    // s into the cycle at the start

  void on_enable() override;
  void on_disable() override;
  void before_step(float dt) override;

  // How high the arm stands above its place at `t` seconds of the level (0 … lift).
  float height_at(double t) const;
  // Up, and staying up for `seconds` more (dropping counts as in the way).
  bool clear_for(double seconds) const override;

 private:
  glm::vec3 base_{0.0f};
  bool placed_ = false;
  long steps_ = 0;
  double t_ = 0.0;  // s of the level, from the steps
};

}  // namespace kerbside
