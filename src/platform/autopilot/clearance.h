#pragma once
// Whether the vehicle fits at a pose: clear of walls and hazards by the margins,
// and how much room it has.
#include "platform/autopilot/terrain_map.h"
#include "platform/autopilot/vehicle_model.h"

namespace engine::autopilot {

struct Margins {
  float wall = 0.15f;    // m kept from walls and kerbs too high to climb
  float hazard = 0.35f;  // m kept from anything that costs a chance
};

class Clearance {
 public:
  Clearance(const TerrainMap& map, const Footprint& footprint, Margins margins)
      : map_(map), footprint_(footprint), margins_(margins) {}

  // True when the footprint keeps its margins; `room` (when given) is roughly how
  // far beyond them the nearest thing is, 0 when the quick test could not tell.
  bool fits(const Pose& p, float* room = nullptr) const { return fits(p, p.forward(), room); }
  // The same, given the pose's forward direction (p.forward()) already worked out.
  bool fits(const Pose& p, glm::vec2 ahead, float* room) const;
  // The exact distance from the footprint's edge to the nearest wall or hazard.
  float nearest(const Pose& p) const;
  // The same, to walls and to hazards apart.
  float nearest_wall(const Pose& p) const;
  float nearest_hazard(const Pose& p) const;
  const TerrainMap& map() const { return map_; }
  const Footprint& footprint() const { return footprint_; }
  const Margins& margins() const { return margins_; }

 private:
  const TerrainMap& map_;
  const Footprint& footprint_;
  Margins margins_;
};

}  // namespace engine::autopilot
