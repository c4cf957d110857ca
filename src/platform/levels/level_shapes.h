#pragma once
// What a loaded level is made of, as world boxes and upright cylinders: the
// colliders under an object, for the level checks and the overview picture.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace levels {

struct Shape {
  const engine::GameObject* object = nullptr;
  std::string path, tag, mesh;
  bool trigger = false, cylinder = false, active = false;
  bool bay = false;  // a NextParking bay
  bool floor_sensor = false;
  glm::vec3 centre{0.0f}, half{0.5f};  // world centre, half extents in the shape's frame
  glm::quat rotation{1, 0, 0, 0};
  glm::vec4 colour{0.6f, 0.6f, 0.6f, 1.0f};  // its renderer's material, or a grey
  std::string texture;                       // the material's main texture, if any

  float top() const;
  float bottom() const;
  // The footprint seen from above, as a convex polygon in (x, z).
  std::vector<glm::vec2> footprint() const;
  bool covers(glm::vec2 xz) const;  // inside the footprint
};

// Every collider under `root` (itself included); inactive ones too when asked.
std::vector<Shape> shapes_under(const engine::GameObject& root, bool include_inactive);

// Whether two shapes overlap by more than `margin` metres (each shrunk by it).
bool overlap(const Shape& a, const Shape& b, float margin);

// Distance along `dir` (unit) from `from` to where the ray enters `s`; < 0: it misses.
float ray_hit(const Shape& s, glm::vec3 from, glm::vec3 dir);

}  // namespace levels
