#pragma once
// What the autopilot sees of a level: the live colliders of the scene sorted into
// ground and walls, hazards, the goal and the parking bays still to visit.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace engine {
class Collider;
class GameObject;
class Moving;
class Scene;
}  // namespace engine

namespace engine::autopilot {

// A collider as an oriented box in the world (spheres and cylinders by their
// bounding box; an upright cylinder keeps its round footprint).
struct Shape {
  glm::vec3 center{0.0f};
  glm::mat3 axes{1.0f};  // columns: the box's x, y, z in the world
  glm::vec3 half{0.5f};
  bool round = false;  // upright cylinder or sphere: radius half.x about the y axis
  GameObject* object = nullptr;
  // A spot to park in (a ParkingSpot): reached only with the whole footprint inside
  // the box (half.x across, half.z along) and the heading along it.
  struct Park {
    bool on = false;
    int way = 0;             // 0 either way round, 1 nose to the far end (+z), -1 backed in
    float tolerance = 0.2f;  // rad off the axis
    bool along_x = false;    // wider than long: parked along its width
    bool trailer = false;    // the trailer must park, not the vehicle
  } park;

  // World-space bounds in x and z.
  glm::vec2 min_xz() const;
  glm::vec2 max_xz() const;
  // Where a vertical line at (x, z) enters the shape from above; false if it misses.
  bool top_at(float x, float z, float& top) const;
  bool covers(float x, float z) const {
    float t;
    return top_at(x, z, t);
  }
};

struct Course {
  std::vector<Shape> ground;    // solid, not hazards: driven on, or walls where they rise
  std::vector<Shape> hazards;   // "Enemy", "Enemy3" solids and "Enemy2" volumes
  std::vector<Shape> keep_off;  // floor-sensor volumes beside the way (ditches): walls
  std::vector<Shape> goals;     // "Finish" volumes
  std::vector<Shape> bays;      // active parking bays, visited before the goal
  GameObject* vehicle = nullptr;
  // What moves on its own cycle (an engine::Moving): waited for, not planned round.
  struct Mover {
    GameObject* object = nullptr;
    const Collider* collider = nullptr;
    const Moving* moving = nullptr;
  };
  std::vector<Mover> movers;

  // Where to drive now: the bays first, then the goal.
  const std::vector<Shape>& targets() const { return bays.empty() ? goals : bays; }
};

// Where a mover's collider stands now.
Shape shape_now(const Course::Mover& m);

// Reads the scene as it is now: only active objects with enabled colliders count.
// The vehicle (the active body driven as a vehicle) and everything riding on it
// are left out; barriers a checkpoint lifts for the vehicle count as open.
Course read_course(Scene& scene);

// The active body that drives as a vehicle, or null.
GameObject* find_vehicle(Scene& scene);

}  // namespace engine::autopilot
