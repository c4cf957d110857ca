#pragma once
// The interface kept as a picture between frames. A software rasteriser spends most
// of a menu frame shading the same rounded tiles, captions and padlocks again; a
// frame that draws exactly what the last one drew (the same vertices, the same
// textures, the same window) is shown from a picture of it instead, one textured
// quad over the 3D view. Anything that changes the look (progress, a star, a
// lock, the window's size, a hovered or pressed button, a fade) changes the
// vertices, so that frame is drawn afresh, and the picture is made again once the
// interface holds still. Needs a current GL context.
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <string>

#include "platform/ui/ui_frame.h"

namespace engine {

class UiLayerCache {
 public:
  UiLayerCache() = default;
  UiLayerCache(const UiLayerCache&) = delete;
  UiLayerCache& operator=(const UiLayerCache&) = delete;
  ~UiLayerCache();

  // Its programs and buffers are made at the first frame that could be shown from
  // the picture: a start, or an interface that changes every frame, never pays for
  // them. Where they cannot be made every frame is drawn as it is.
  void init() { pending_ = true; }

  enum class Use {
    direct,  // draw the frame as it is (it differs from the last one)
    build,   // the frame repeats the last one: draw it into the picture, then show it
    reuse,   // the picture shows this frame already: show it
    update,  // a small part changed (a hovered tile): redraw the picture there, show it
  };
  // What to do with `frame`, compared with the frame kept last (see keep()); a
  // frame that differs lets the picture go.
  Use plan(const UiFrame& frame);
  // Drawing between these goes into the picture (cleared to transparent first).
  void begin_build(const UiFrame& frame);
  // The same, only where `frame` differs from the picture (the plan said update).
  void begin_update(const UiFrame& frame);
  void end_build();
  // The picture over what is on the window, as the frame's own drawing would
  // have blended it (the picture holds premultiplied colour).
  void show();
  // Keeps `frame` for the next comparison, handing back the one kept before
  // (emptied) so its storage serves the next frame.
  void keep(UiFrame& frame);
  // Forget the picture (a frame drawn in pieces, textures gone).
  void drop() { built_ = false; }
  bool built() const { return built_; }

 private:
  bool make(std::string* error);
  void release();
  void cover(const UiFrame& frame);

  GLuint program_ = 0, fbo_ = 0, texture_ = 0, vao_ = 0, vbo_ = 0;
  GLint screen_ = -1, layer_ = -1;
  GLint outer_fbo_ = 0;
  int tex_w_ = 0, tex_h_ = 0;
  bool pending_ = false;  // init() asked for the GL objects, not made yet
  bool ready_ = false;    // GL objects made and the framebuffer complete
  bool built_ = false;    // the picture shows the kept frame
  UiFrame last_;
  bool have_last_ = false;
  // Quads over the window cells shown from the picture (in vbo_), and whether it is
  // opaque everywhere (it starts with a fill of the whole window).
  GLsizei cover_vertices_ = 0;
  GLuint fill_program_ = 0, fill_vao_ = 0, fill_vbo_ = 0;  // the plain fills beside them
  GLint fill_screen_ = -1;
  GLsizei fill_vertices_ = 0;
  bool opaque_ = false;
  glm::vec4 changed_{0.0f};  // what the plan found changed, for begin_update()
  bool updated_ = false;     // the last plan was an update
};

}  // namespace engine
