#pragma once
// Draws the 3D scene with OpenGL ES 3.0 (GLSL ES 3.00) into the current context.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl_warmup.h"

namespace engine {

class Scene;

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  // Needs a current GL context: reads what the driver is. What the view draws with
  // (shaders, buffers, the shadow map) is made at the first frame that shows it,
  // and error() says when that fails.
  void init();
  // The scene through its first active Camera (its Fog, if any), lit by its Lights.
  // `hidden`: something opaque covers the whole view; only clear. `covered`: window
  // rectangles (x0, y0, x1, y1 from the top left) that the interface paints over
  // completely; nothing is shaded under them.
  void render(Scene& scene, int width, int height, bool hidden = false,
              const std::vector<glm::vec4>& covered = {});
  // Before the swap: hands the frame to the driver. An offscreen surface never
  // presents, so without this a software driver queues frame after frame and memory
  // grows; `wait` (fixed-frame runs) also waits until the frame is drawn.
  void end_frame(bool wait);
  // Why the 3D view shows only its background (what it draws with could not be
  // made), or empty.
  const std::string& error() const;

  // For GlWarmup: one job per drawing state of the 3D view (the sun's depth, the
  // lit vertex stage and each lit fragment stage, the sky, the see-through pieces,
  // the interface's cover), the longest to compile first; and the lamps' vertex
  // stage where `scene` has lamps.
  static std::vector<GlWarmup::Job> warmup_jobs();
  static std::vector<GlWarmup::Job> lamp_warmup_jobs(const Scene& scene);

 private:
  static void warm(const std::string& job);  // a job's draw, in a renderer of its own
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads the current framebuffer and writes it as a PNG. False if the file cannot be written.
bool write_screenshot(const std::string& path, int width, int height);

}  // namespace engine
