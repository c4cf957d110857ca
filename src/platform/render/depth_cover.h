#pragma once
// Window rectangles that something drawn later (the interface's opaque tiles and
// panels) will paint over completely: their depth is set to the near plane before
// the 3D view, so a software rasteriser's early depth test skips shading the
// pixels nobody will see. Needs a current GL context.
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

class DepthCover {
 public:
  DepthCover() = default;
  DepthCover(const DepthCover&) = delete;
  DepthCover& operator=(const DepthCover&) = delete;
  ~DepthCover();
  bool init(std::string* error);
  // `rects` in window pixels from the top left (x0, y0, x1, y1); each is kept a
  // pixel inside its edges, so no pixel its painter leaves uncovered is hidden.
  // Leaves the depth test on (always passing), culling and blending off, colour
  // writes on and the caller's array buffer bound.
  void draw(const std::vector<glm::vec4>& rects, int width, int height);

 private:
  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  GLint screen_ = -1;
  std::vector<float> vertices_;
};

}  // namespace engine
