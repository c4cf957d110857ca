#pragma once
// Where the sun's shadows can fall this frame. The square the sun's depth map
// covers is cut into cells, each knowing which caster's outline (its box seen
// along the sun) crosses it. Seen along the sun a shadow never leaves its
// caster's outline, so a surface whose outline meets no caster's cells needs no
// shadow lookup: a software rasteriser runs both sides of a branch, so such a
// surface is drawn by a shader without the lookup rather than skipping it per pixel.
// Beside them, the same box test for a lamp: whether its reach meets a piece.
#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace engine {

// The eight corners of a box: centre, turn and half its size.
std::array<glm::vec3, 8> box_corners(const glm::vec3& centre, const glm::quat& rot,
                                     const glm::vec3& half);

// Whether a lamp at `lamp` (its reach in w) lights some of a box: `centre`,
// `rot`, and two opposite corners in the box's own frame.
bool lamp_reaches(const glm::vec4& lamp, const glm::vec3& centre, const glm::quat& rot,
                  const glm::vec3& a, const glm::vec3& b);

// A long box (a fence, a wall) as pieces at most `piece` long along its longest
// side: the corners of each.
std::vector<std::array<glm::vec3, 8>> box_pieces(const glm::vec3& centre, const glm::quat& rot,
                                                 const glm::vec3& half, float piece);

// Where on the screen the sun's shadows can fall on a level top at height `top`:
// the outlines of the casters' boxes cast along `sun` (pointing down) onto the
// top, as window rectangles (x0, y0, x1, y1 from the bottom left) on the
// rasteriser's 64-pixel tiles; every tile such an outline's bounds touch is in
// one. A box wholly under the top casts nothing on it. `view_proj` takes the
// world to the window's clip space.
std::vector<glm::ivec4> shadow_windows(const std::vector<std::array<glm::vec3, 8>>& boxes,
                                       float top, const glm::vec3& sun,
                                       const glm::mat4& view_proj, int width, int height);

class ShadowCells {
 public:
  static constexpr int kCells = 32;  // a side of the square
  static constexpr int kNobody = -1;

  // `light_vp` takes the world to the sun's clip space, whose x and y in [-1, 1]
  // are the square; `reach` (clip units) widens every outline by how far the
  // lookup's filter reaches.
  ShadowCells(const glm::mat4& light_vp, float reach);

  // A caster's box; `id` (0 or more) names it for `shadowed`.
  void add_caster(int id, const std::array<glm::vec3, 8>& corners);

  // Whether a box could lie in a shadow: some caster other than `self` (kNobody:
  // every caster counts) crosses its outline's cells.
  bool shadowed(const std::array<glm::vec3, 8>& corners, int self = kNobody) const;

  bool empty() const { return casters_ == 0; }

 private:
  static constexpr int kMany = -2;
  // The box's corners in cell units (the square is [0, kCells]²).
  std::array<glm::vec2, 8> to_cells(const std::array<glm::vec3, 8>& corners) const;

  glm::mat4 light_vp_;
  float reach_;  // in cell units
  int casters_ = 0;
  std::array<int, kCells * kCells> owner_;  // kNobody, a caster's id or kMany
};

}  // namespace engine
