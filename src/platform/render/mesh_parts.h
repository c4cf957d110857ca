#pragma once
// A mesh's triangles grouped into parts that a frame can draw apart, by the way
// their faces look (one of the six axis directions, or mixed) and, for large
// pieces, by the square of ground they lie over: a frame draws the parts a shadow
// can reach with the shadow lookup and the rest (faces turned from the sun, walls
// far from every other caster, the stretches of a field no shadow reaches) without it.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/mesh_builder.h"

namespace engine {

struct MeshPart {
  static constexpr int kMixed = -1;
  std::uint32_t first = 0, count = 0;  // a run of MeshParts::indices
  glm::vec3 lo{0.0f}, hi{0.0f};        // the part's bounds, in the mesh's own units
  int facing = kMixed;                 // 0..5: +x, -x, +y, -y, +z, -z; or kMixed
};

struct MeshParts {
  std::vector<unsigned short> indices;  // the mesh's, reordered part by part
  std::vector<MeshPart> parts;
};

// The outward axis of a facing (0..5).
glm::vec3 facing_axis(int facing);

// With `tile` (metres) above 0, each facing's triangles are also grouped by the
// tile square their centre falls in, once the mesh is stretched by `size`.
MeshParts make_mesh_parts(const MeshBuilder& mesh, const glm::vec3& size = glm::vec3(1.0f),
                          float tile = 0.0f);

}  // namespace engine
