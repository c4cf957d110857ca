#pragma once
#include <glm/glm.hpp>
#include <string>

namespace engine {

// A texture by name; the renderer makes the pixels (procedurally) from the scene's
// texture table.
struct Texture {
  std::string name;
  bool operator==(const Texture&) const = default;
};

struct Material {
  std::string name;
  glm::vec4 color{1.0f};
  Texture main_texture;
};

}  // namespace engine
