#pragma once
// The parking vehicle: the shared contact rules with chances, raising the parking
// controller's flags.
#include "state/contact_rules.h"
#include "state/run_state.h"

namespace kerbside {

class Player : public VehicleContacts {
 public:
  Player();
  static void describe(engine::TypeBuilder<Player>& t);

  // Class-level state: lasts for the run, untouched by scene loads.
  static inline int& count = run::hazard_count;        // hazard contacts since the vehicle started
  static inline int& printChance = run::chances_left;  // remaining chances shown on screen
  // printChance as this vehicle last left it (the driving vehicle counts on
  // printChance too); the cargo mode shows it.
  static inline int& parkingChance = run::parking_chances_left;
};

}  // namespace kerbside
