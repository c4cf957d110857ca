#pragma once
// A stretch where vehicles keep to a speed: a depot yard, a works entrance. Every
// powered vehicle whose middle stands inside the box (w across, l along, on the
// object's frame, any height) has its engine pull no faster than `speed`; leaving
// the box, or the box going off, lets it go again. Braking and rolling are not
// touched: a vehicle that comes in faster slows as it would off the throttle.
// Limits do not overlap: where two would, the one read last holds.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"

namespace engine {

class Vehicle;

class SpeedLimit : public Component {
 public:
  static void describe(TypeBuilder<SpeedLimit>& t);

  float w = 10.0f, l = 50.0f;
  float speed = 4.0f;  // m/s

  void update(float dt) override;
  void on_disable() override;

  // Whether `o`'s middle stands inside the box.
  bool inside(const GameObject& o) const;

 private:
  void apply(bool on);

  // The live vehicles, walked for anew only when the scene's live set has changed.
  std::vector<Vehicle*> vehicles_;
  std::uint64_t seen_ = ~std::uint64_t{0};
};

}  // namespace engine
