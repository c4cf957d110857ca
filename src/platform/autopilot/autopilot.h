#pragma once
// Drives the loaded level by itself: reads the level's live colliders, plans a
// path into each parking bay in turn and then the goal, and drives it on the
// physics until the level's controller records a win or a loss, or time is up.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/vehicle_input.h"

namespace engine::autopilot {

struct Report {
  bool completed = false;  // the level's controller saw its completion flag first
  bool failed = false;
  bool loads_kept = true;  // every load that started aboard is still aboard
  int loads = 0;           // how many started aboard
  bool planned = false;    // a path was found at least once
  double seconds = 0.0;    // scaled time driven
  float distance = 0.0f;   // m the vehicle moved
  int direction_changes = 0;
  float tightest = 0.0f;  // m, nearest approach of a planned path to a wall or hazard
  double planning_ms = 0.0;
  double worst_frame_ms = 0.0;  // processor time of the drive's longest frame (no drawing)
  int plans = 0;
  std::vector<std::string> trace;  // one line per search: where from, margins, result
  std::vector<glm::vec3> route;    // where the vehicle went, a point every 0.25 m or so

  std::string summary() const;
};

// Runs frames of `frame_seconds` until the level ends or `seconds` of scaled time
// have passed; the controls are left released.
Report drive(Engine& engine, double seconds, double frame_seconds);

// One constant input held on the loaded level, as a player's hands would hold it.
struct Held {
  bool completed = false, failed = false;
  bool rested = false;           // stopped early: the vehicle stood still under the input
  double seconds = 0.0;          // scaled time held
  std::vector<glm::vec3> route;  // where the vehicle was, each second
};
// Holds `input` until the level is won or lost, `seconds` have passed, or the
// vehicle (not held by the level) has stood still for a second: with the input
// unchanging and nothing in the level moving it, it would stand there for good.
Held hold(Engine& engine, const VehicleInput& input, double seconds, double frame_seconds);

}  // namespace engine::autopilot
