/*
 * Copies the game's tags and component names into the engine's shared name table during static
 * initialisation, so engine code can look them up without including the game's header.
 */
#include "state/game_names.h"

#include "platform/core/game_names.h"

namespace kerbside::names {

namespace {

// The value itself is unused; initialising it is what runs the copy.
[[maybe_unused]] const bool handed = [] {
  engine::GameNames& n = engine::game_names();
  n.goal_tag = Finish;
  n.vehicle_tag = PlayerTag;
  n.load_tag = Box;
  n.hazard_tag = Enemy;
  n.hazard_volume_tag = Enemy2;
  n.quiet_hazard_tag = Enemy3;
  n.bay_type = NextParking;
  n.bay_current_field = NextParkingCurrent;
  n.bay_next_field = NextParkingNext;
  n.floor_sensor_type = FloorFail;
  n.bay_lines_type = BayLines;
  n.checkpoint_type = ContainerTrueFalse;
  n.checkpoint_closed_field = ContainerClosed;
  n.checkpoint_open_field = ContainerOpen;
  n.gate_type = DrivingGate;
  return true;
}();

}  // namespace

}  // namespace kerbside::names
