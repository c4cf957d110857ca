#pragma once
// Hybrid A*: a search over short forward and reverse arcs of the bicycle model,
// binned by position and heading, guided by the distance to the target around
// the obstacles; it ends when the footprint reaches well into a target volume.
#include <memory>
#include <vector>

#include "platform/autopilot/clearance.h"
#include "platform/autopilot/course.h"

namespace engine::autopilot {

struct PathPoint {
  Pose pose;
  float trailer = 0.0f;  // the trailer's heading, when there is one
  int dir = 1;           // +1 forward, -1 reverse
  float curvature = 0;   // 1/m, of the arc that leads here
  float room = 1e9f;     // m from the footprint (and trailer) to the nearest wall or hazard
};

struct Plan {
  bool found = false;
  std::vector<PathPoint> points;  // every ~0.25 m
  float length = 0.0f;
  int reversals = 0;
  float tightest = 0.0f;  // m from the footprint to the nearest wall or hazard
  int expanded = 0;
};

struct PlannerSettings {
  float steer_fraction = 0.9f;  // of full lock the plan may use
  int max_expansions = 100000;
  bool reverse = true;
  float depth = 0.25f;  // how far into the target the footprint must reach
  // The heuristic's weight: greedier than the shortest path, so it plans in
  // milliseconds.
  float weight = 2.5f;
  // What a path costs, in metres of driving forwards on open ground:
  float reverse_cost = 1.5f;        // per m backing up
  float switch_cost = 4.0f;         // per change of direction
  float steer_cost = 0.15f;         // per m, per unit of the steer (a fraction of lock)
  float tight_cost = 1.5f;          // per m with no room to spare, falling to 0 at `roomy`
  float roomy = 1.2f;               // m of room beyond the margins that costs nothing
  float rough_cost = 0.8f;          // per m over the roughest going (a kerb climbed)
  float steer_change_cost = 0.25f;  // per change of the steer between arcs
  float back_away_cost = 0.5f;      // pulling away backwards: forwards, when it is as good
  // Within this many metres of the goal every expansion tries a direct curve in;
  // within the second, every eighth.
  float shot_always = 6.0f;
  float shot_often = 15.0f;
};

// A pose to end at, with the direction it is driven into.
struct Arrival {
  Pose pose;
  int dir;  // +1 nose first, -1 backed in
};

// Where a search ends: the footprint reaching `depth` into one of the regions (into
// a parking spot: standing whole inside it, in line), or a direct curve onto one of
// the arrival poses near it. What to aim for is the caller's; the search only aims.
struct Goal {
  std::vector<Shape> regions;
  std::vector<Arrival> arrivals;
};

// The poses that put the nose (or, backing in, the tail) in the middle of each
// region, square to each of its sides; for a spot, the footprint's middle on the
// spot's, along it.
std::vector<Arrival> arrivals(const Footprint& fp, const std::vector<Shape>& regions, bool reverse);
// A goal of those regions and their arrivals.
Goal goal_of(const Footprint& fp, std::vector<Shape> regions, bool reverse);

// A search that can be run a bounded amount of work at a time, so that a frame
// never waits for it: first its distance field, then its expansions, the same in
// the same order however it is cut up. Keeps references to the clearances' map
// and footprints: they must outlive it. `same_field`: an earlier search from the
// same start to the same goal; with the same margins this one shares its field.
class Search {
 public:
  Search(const Clearance& clearance, const Clearance* trailer, const VehicleModel& model,
         const Pose& start, float trailer_start, Goal goal, const PlannerSettings& settings,
         const Search* same_field = nullptr);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Does up to `budget` units of work (one expansion each, or growing the field by
  // as much); returns the units used, at least 1. done() says when it is over.
  int run(int budget);
  bool done() const;
  int expanded() const;
  // The path, once over (`found` false when there is none).
  Plan plan() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The whole search at once, towards `targets` (goal_of).
// `trailer`, when the vehicle pulls one, checks the trailer's box along the way;
// `trailer_start` is its heading now.
Plan plan_path(const Clearance& clearance, const Clearance* trailer, const VehicleModel& model,
               const Pose& start, float trailer_start, const std::vector<Shape>& targets,
               const PlannerSettings& settings);

// Does the footprint at `p`, shrunk by `depth`, overlap any of the targets?
bool reaches(const Footprint& footprint, const Pose& p, const std::vector<Shape>& targets,
             float depth);

}  // namespace engine::autopilot
