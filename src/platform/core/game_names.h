#pragma once
// The names the engine's tools (the autopilot, the level checks and pictures) know
// the game's objects by: tags and component types. The game hands them over at
// static initialisation (state/game_names.cpp); the engine writes none of them.
#include <string>

namespace engine {

struct GameNames {
  std::string goal_tag;                 // a goal volume
  std::string vehicle_tag;              // the player's vehicle
  std::string load_tag;                 // a loose load, and a truck's loss volume
  std::string hazard_tag;               // a solid hazard
  std::string hazard_volume_tag;        // a hazard volume
  std::string quiet_hazard_tag;         // a solid hazard that shows no hit
  std::string bay_type;                 // a parking bay on the way to the goal
  std::string bay_current_field;        // …its field naming the bay itself
  std::string bay_next_field;           // …and the bay (or goal) that opens after it
  std::string floor_sensor_type;        // a floor that fails a load landing on it
  std::string bay_lines_type;           // paints a bay's lines green as it is parked in
  std::string checkpoint_type;          // a barrier that opens for the vehicle
  std::string checkpoint_closed_field;  // …its field naming the arm shown while closed
  std::string checkpoint_open_field;    // …and the arm shown once open
  std::string gate_type;  // a gate to drive through on the way (its volume on when next)
};

inline GameNames& game_names() {
  static GameNames names;
  return names;
}

}  // namespace engine
