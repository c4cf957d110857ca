#include "platform/render/mesh_parts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace engine {

namespace {

// The axis a face looks along, when it looks straight along one.
int facing_of(const glm::vec3& n) {
  for (int axis = 0; axis < 3; ++axis) {
    const float other = std::abs(n[(axis + 1) % 3]) + std::abs(n[(axis + 2) % 3]);
    if (other < 1e-4f && std::abs(n[axis]) > 0.5f) return axis * 2 + (n[axis] > 0.0f ? 0 : 1);
  }
  return MeshPart::kMixed;
}

}  // namespace

glm::vec3 facing_axis(int facing) {
  glm::vec3 v(0.0f);
  v[facing / 2] = (facing % 2 == 0) ? 1.0f : -1.0f;
  return v;
}

MeshParts make_mesh_parts(const MeshBuilder& mesh, const glm::vec3& size, float tile) {
  // Triangles by facing and tile.
  std::map<std::tuple<int, int, int>, std::vector<std::size_t>> groups;
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const MeshVertex& a = mesh.vertices[mesh.indices[t]];
    const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
    const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
    // A face's vertices share its normal, except on smooth pieces (mixed then).
    int facing = facing_of(a.normal);
    if (facing != facing_of(b.normal) || facing != facing_of(c.normal)) facing = MeshPart::kMixed;
    int tx = 0, tz = 0;
    if (tile > 0.0f) {
      const glm::vec3 mid = (a.pos + b.pos + c.pos) * size / 3.0f;
      tx = static_cast<int>(std::floor(mid.x / tile));
      tz = static_cast<int>(std::floor(mid.z / tile));
    }
    groups[{facing, tx, tz}].push_back(t);
  }
  // Within a facing, the faces standing furthest out first: a pane just proud of
  // its wall is drawn before the wall, whose pixels behind it early depth then
  // spares (every viewer who sees faces of one facing sees the outer one in front).
  for (auto& [key, triangles] : groups) {
    const int facing = std::get<0>(key);
    if (facing == MeshPart::kMixed) continue;
    const int axis = facing / 2;
    const float sign = facing % 2 == 0 ? 1.0f : -1.0f;
    const auto out_by = [&](std::size_t t) {
      return sign * mesh.vertices[mesh.indices[t]].pos[axis];
    };
    std::stable_sort(triangles.begin(), triangles.end(),
                     [&](std::size_t a, std::size_t b) { return out_by(a) > out_by(b); });
  }
  MeshParts out;
  out.indices.reserve(mesh.indices.size());
  for (const auto& [key, triangles] : groups) {
    MeshPart part;
    part.facing = std::get<0>(key);
    part.first = static_cast<std::uint32_t>(out.indices.size());
    part.lo = glm::vec3(1e30f);
    part.hi = glm::vec3(-1e30f);
    for (std::size_t t : triangles)
      for (std::size_t k = 0; k < 3; ++k) {
        const unsigned short i = mesh.indices[t + k];
        out.indices.push_back(i);
        part.lo = glm::min(part.lo, mesh.vertices[i].pos);
        part.hi = glm::max(part.hi, mesh.vertices[i].pos);
      }
    part.count = static_cast<std::uint32_t>(out.indices.size()) - part.first;
    out.parts.push_back(part);
  }
  return out;
}

}  // namespace engine
