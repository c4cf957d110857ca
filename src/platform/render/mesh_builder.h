#pragma once
// Flat-shaded, low-poly meshes built from a few solid pieces (boxes, prisms,
// cylinders, cones), each piece in its own colour. Models are written in metres
// and then fitted to the unit box, so a Renderer's `size` is the model's size.
#include <glm/glm.hpp>
#include <vector>

namespace engine {

// `color.rgb` is the part's own colour; `color.a` 1 marks paint, which the
// material's colour (and texture) tints, 0 a part that keeps its colour (glass, tyres).
struct MeshVertex {
  glm::vec3 pos;
  glm::vec3 normal;
  glm::vec4 color;
};

// A colour for the builder: paint(0.8f) is the material's colour darkened a little.
inline glm::vec4 paint(float shade = 1.0f) {
  return {shade, shade, shade, 1.0f};
}
inline glm::vec4 fixed(float r, float g, float b) {
  return {r, g, b, 0.0f};
}

class MeshBuilder {
 public:
  std::vector<MeshVertex> vertices;
  std::vector<unsigned short> indices;
  // The share of their sides that round parts (frustum, cylinder) get, at least 3:
  // a model seen from afar is built again with fewer (see build_model).
  float detail = 1.0f;

  // One face normal per triangle; the winding follows the normal (counter-clockwise
  // seen from outside).
  void triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& color);
  // A convex polygon, its points counter-clockwise seen from outside.
  void polygon(const std::vector<glm::vec3>& points, const glm::vec4& color);

  // A flat convex polygon seen from the `outward` side (decals: windows, spokes).
  void face(std::vector<glm::vec3> points, const glm::vec3& outward, const glm::vec4& color);

  // Convex solids: their faces are turned outwards from the solid's centre, so
  // piece authors need not mind the order of points.
  void box(const glm::vec3& min, const glm::vec3& max, const glm::vec4& color);
  // A box along `axis` (its length), `up` giving its height direction: for struts.
  void beam(const glm::vec3& from, const glm::vec3& to, float width, float height,
            const glm::vec4& color, const glm::vec3& up = {0, 1, 0});
  // A convex profile in the (y, z) plane pushed along x from x0 to x1 (car bodies,
  // wedges, roofs); points are (z, y).
  void extrude_x(const std::vector<glm::vec2>& profile_zy, float x0, float x1,
                 const glm::vec4& color);
  // The same with a profile in the (x, y) plane pushed along z; points are (x, y).
  void extrude_z(const std::vector<glm::vec2>& profile_xy, float z0, float z1,
                 const glm::vec4& color);
  // The same with a profile in the (x, z) plane pushed along y; points are (x, z).
  void extrude_y(const std::vector<glm::vec2>& profile_xz, float y0, float y1,
                 const glm::vec4& color);
  // Which ends of a frustum are closed: parts stacked on each other need no faces
  // between them.
  enum class Caps { both, none, to_end };
  // A prism of `sides` flat faces between two circles of radius r0 (at `from`) and r1
  // (at `to`); r1 = 0 makes a cone. `phase` turns the first corner (radians).
  void frustum(const glm::vec3& from, const glm::vec3& to, float r0, float r1, int sides,
               const glm::vec4& color, float phase = 0.0f, Caps caps = Caps::both);
  void cylinder(const glm::vec3& from, const glm::vec3& to, float r, int sides,
                const glm::vec4& color, float phase = 0.0f) {
    frustum(from, to, r, r, sides, color, phase);
  }

  // Moves and scales every vertex so the mesh's bounding box is the unit box about
  // the origin (normals follow the stretch).
  void fit_unit_box();
  // The same for a box given beforehand (a model drawn without some of its parts
  // keeps the size and centre of the whole).
  void fit_box(const glm::vec3& lo, const glm::vec3& hi);
  // The mesh as drawn at `size`, each upward face cut into equal smaller triangles
  // until no edge is longer than `max_edge` metres, so light and fog worked out per
  // vertex stay right across the top of a large piece (within 16-bit indices).
  MeshBuilder subdivided(const glm::vec3& size, float max_edge) const;
  // The mesh's bounding box; false when it is empty.
  bool bounds(glm::vec3* lo, glm::vec3* hi) const;

 private:
  // The first `drawn` faces are made; all of them give the centre they turn from.
  void convex(const std::vector<std::vector<glm::vec3>>& faces, const glm::vec4& color,
              std::size_t drawn = static_cast<std::size_t>(-1));
};

}  // namespace engine
