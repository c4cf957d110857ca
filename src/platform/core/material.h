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

// How the renderer paints a texture: a pattern in two colours, repeated `scale`
// times across a surface of 10 units.
struct TextureStyle {
  std::string pattern = "checker";  // asphalt, grass, checker, stripes, tiles, sand, concrete,
                                    // noise, carpark, planks, steel
  glm::vec4 color{0.5f, 0.5f, 0.5f, 1.0f};
  glm::vec4 color2{0.6f, 0.6f, 0.6f, 1.0f};
  float scale = 1.0f;
};
bool known_texture_pattern(const std::string& pattern);

struct Material {
  std::string name;
  glm::vec4 color{1.0f};
  Texture main_texture;
  // The colour the scene file gave it, kept by copies: what a tint is told from.
  glm::vec4 content_color{1.0f};
};

}  // namespace engine
