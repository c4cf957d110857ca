#pragma once
// The vehicle's contact rules, one component for every mode, configured by the
// mode's row: a goal volume ("Finish") stops the vehicle and completes the
// level; a hazard ("Enemy" and "Enemy3" solid, "Enemy2" a trigger volume)
// rumbles and costs a star, and where the mode counts chances it costs one and
// the second fails the level ("Enemy" and "Enemy2" then show the hit in red);
// where the mode's load can fall, a "Box" trigger contact fails it. The rules
// only raise the flags of their row. The registered components (Player,
// Player1, DrivingPlayer) are this one under the names the scenes use.
#include "platform/core/component.h"
#include "state/run_state.h"

namespace engine {
class LoadContext;
}

namespace kerbside {

struct ContactRow {
  run::LevelFlags* flags;
  bool chances = false;     // hazards cost chances: a new vehicle has two
  bool load_fails = false;  // a "Box" trigger contact fails the level
  // Where the chances are kept as this vehicle last left them, or null.
  int* chances_left_by_it = nullptr;
};

class VehicleContacts : public engine::Component {
 public:
  void start() override;
  void on_trigger_enter(engine::GameObject& other) override;
  void on_collision_enter(engine::GameObject& other) override;

 protected:
  explicit VehicleContacts(const ContactRow& row) : row_(row) {}
  // A check for the registration: the vehicle needs a body to be stopped.
  static void needs_body(const engine::Component& rules, engine::LoadContext& ctx);

 private:
  void hazard(engine::GameObject& other, bool tint);
  void noted();

  const ContactRow& row_;
};

}  // namespace kerbside
