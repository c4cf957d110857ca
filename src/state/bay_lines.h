#pragma once
// The painted lines of a spot to park in (a ParkingSpot on the same object): each
// of its four lines (children Lines/Left, Right, Back and Front) shows green
// while the vehicle is inside that side, white while it is not, so the player
// sees how close they are; all four green and the vehicle stopped in line: parked.
#include "platform/core/component.h"

namespace engine {
class ParkingSpot;
class Renderer;
}  // namespace engine

namespace kerbside {

class BayLines : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<BayLines>& t);
  void start() override;
  void update(float dt) override;

 private:
  engine::ParkingSpot* spot_ = nullptr;
  engine::Renderer* lines_[4] = {};
  int shown_ = -1;  // the sides last painted, a bit each
};

}  // namespace kerbside
