#pragma once
// On the cargo truck: the shared contact rules without chances. Reaching the goal
// wins the level, a load meeting the truck's sensor ("Box") loses it, a hazard
// costs a star and rumbles. It only raises the cargo controller's flags.
#include "state/contact_rules.h"

namespace kerbside {

class Player1 : public VehicleContacts {
 public:
  Player1();
  static void describe(engine::TypeBuilder<Player1>& t);
};

}  // namespace kerbside
