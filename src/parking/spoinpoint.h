#pragma once
// Moves a vehicle to its level's spawn point on the few levels that have one (the
// points are start markers filled from those levels' files).
#include "platform/core/component.h"

namespace kerbside {

class spoinpoint : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<spoinpoint>& t);

  engine::GameObject* myplayer = nullptr;  // the vehicle that is moved
  engine::GameObject* sp1 = nullptr;
  engine::GameObject* sp21 = nullptr;
  engine::GameObject* sp22 = nullptr;
  engine::GameObject* sp23 = nullptr;
  engine::GameObject* sp24 = nullptr;
  engine::GameObject* sp25 = nullptr;
  engine::GameObject* sp26 = nullptr;
  engine::GameObject* sp27 = nullptr;

  void start() override;
  void position();

 private:
  engine::GameObject* point_for(int level) const;
};

}  // namespace kerbside
