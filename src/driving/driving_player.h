#pragma once
// The driving vehicle's contact rules: the parking vehicle's (a "Finish" volume
// freezes the vehicle and wins; hazards share the one chances counter that the
// driving screen shows, and the second one loses), raising the driving
// controller's flags.
#include "state/contact_rules.h"

namespace kerbside {

class DrivingPlayer : public VehicleContacts {
 public:
  DrivingPlayer();
  static void describe(engine::TypeBuilder<DrivingPlayer>& t);
};

}  // namespace kerbside
