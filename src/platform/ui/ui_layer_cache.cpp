/*
 * Keeps a picture of the interface in a texture, so that a frame equal to the last one costs a few
 * quads instead of all its drawing. For each frame, plan compares it with the last and picks a
 * way. For a build or an update, begin_build or begin_update points GL at the picture, the frame
 * is drawn, and end_build points GL back; show then lays the picture over the window. keep comes
 * last, because it takes the frame away to be the next comparison. All but plan's comparison and
 * keep need a current GL context.
 */
#include "platform/ui/ui_layer_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/gl_program.h"
#include "platform/render/window_space.h"
#include "platform/ui/ui_cover_cells.h"
#include "platform/ui/ui_frame_diff.h"

namespace engine {

namespace {

const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
uniform vec2 u_screen;
out vec2 v_uv;
)" KERB_GLSL_WINDOW_TO_CLIP R"(void main() {
  v_uv = a_uv;
  gl_Position = window_to_clip(a_pos, u_screen, 0.0);
}
)";

// The picture as it is: no arithmetic per pixel beyond the blend.
const char* kFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_layer;
out vec4 frag;
void main() { frag = texture(u_layer, v_uv); }
)";

// Plain fills where the picture holds nothing else (ui_cover_cells.h).
const char* kFillVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec4 a_color;
uniform vec2 u_screen;
out vec4 v_color;
)" KERB_GLSL_WINDOW_TO_CLIP R"(void main() {
  v_color = a_color;
  gl_Position = window_to_clip(a_pos, u_screen, 0.0);
}
)";

// The colour leaves with straight alpha; the blend function set in show multiplies it.
const char* kFillFragmentShader = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 frag;
void main() { frag = v_color; }
)";

bool same_frame(const UiFrame& a, const UiFrame& b) {
  // The sizes are compared before the bytes, so memcmp stays inside both arrays. The test is
  // bitwise: 0.0 and -0.0 count as different, which costs a redraw but never shows a wrong
  // picture.
  return a.width == b.width && a.height == b.height && a.textures == b.textures &&
         a.runs == b.runs && a.vertices.size() == b.vertices.size() &&
         std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(UiVertex)) ==
             0;
}

// A first quad that fills the whole window with an opaque colour: nothing drawn
// before the picture shows through it.
bool starts_opaque(const UiFrame& f) {
  if (f.vertices.size() < 6 || f.runs.empty() || f.runs.front().texture != 0) return false;
  // The bounds start inside out, so the first vertex sets all four.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (std::size_t i = 0; i < 6; ++i) {
    const UiVertex& v = f.vertices[i];
    if (v.a < 1.0f || v.p3 != 3.0f) return false;  // a flat fill, fully opaque
    x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
  }
  // A quad from (0, 0) to (1279, 720) in a 1280×720 window fails, since the last column would
  // still show what is behind.
  return x0 <= 0.0f && y0 <= 0.0f && x1 >= static_cast<float>(f.width) &&
         y1 >= static_cast<float>(f.height);
}

}  // namespace

// Needs the GL context still current. Each name is tested because make may never have run, or may
// have stopped halfway.
UiLayerCache::~UiLayerCache() {
  release();
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
  if (fill_vbo_) glDeleteBuffers(1, &fill_vbo_);
  if (fill_vao_) glDeleteVertexArrays(1, &fill_vao_);
  if (fill_program_) glDeleteProgram(fill_program_);
}

// Frees the picture but not the programs and buffers, which do not depend on the window's size.
// The zeroed size makes the next begin_build allocate again.
void UiLayerCache::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (texture_) glDeleteTextures(1, &texture_);
  fbo_ = texture_ = 0;
  tex_w_ = tex_h_ = 0;
  built_ = false;
}

// On failure ready_ is not set, so plan does not ask for a picture. Each attribute pointer records
// the buffer bound at that moment, so the buffer must be bound first; cover can later refill it
// without setting the layout again.
bool UiLayerCache::make(std::string* error) {
  program_ = gl_build_program("the interface's kept layer", kVertexShader, kFragmentShader, error);
  if (!program_) return false;
  screen_ = glGetUniformLocation(program_, "u_screen");
  layer_ = glGetUniformLocation(program_, "u_layer");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // A picture vertex is x, y, u, v: 16 bytes, with the texture coordinates from byte 8.
  const auto stride = static_cast<GLsizei>(4 * sizeof(float));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(2 * sizeof(float)));
  fill_program_ =
      gl_build_program("the interface's layer fill", kFillVertexShader, kFillFragmentShader, error);
  if (!fill_program_) return false;
  fill_screen_ = glGetUniformLocation(fill_program_, "u_screen");
  glGenVertexArrays(1, &fill_vao_);
  glGenBuffers(1, &fill_vbo_);
  glBindVertexArray(fill_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, fill_vbo_);
  // A fill vertex is x, y, r, g, b, a: 24 bytes, with the colour from byte 8.
  const auto fill_stride = static_cast<GLsizei>(6 * sizeof(float));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, fill_stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, fill_stride,
                        reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  ready_ = true;
  return true;
}

// A frame A drawn three times goes direct, build, reuse. A small change to B then gives update,
// and another change straight after gives direct.
UiLayerCache::Use UiLayerCache::plan(const UiFrame& frame) {
  const bool same = have_last_ && same_frame(frame, last_);
  // The programs are built at the first repeated frame, so an interface that never stands still
  // does not pay for them. The flag is cleared first, so a failed attempt is not repeated on the
  // next frame.
  if (pending_ && same && !frame.vertices.empty()) {
    pending_ = false;
    std::string unused;  // without the picture every frame is drawn as it is
    make(&unused);
  }
  // Read and cleared on every call, so one unchanged frame in between allows an update again.
  const bool updated_before = updated_;
  updated_ = false;
  if (ready_ && same && !frame.vertices.empty()) return built_ ? Use::reuse : Use::build;
  // A still screen with a small change (the pointer moved onto a tile): redrawing
  // the picture there costs that area, not the window. A picture changing every
  // frame is shown at no profit, so the second change in a row is drawn as it is.
  if (ready_ && built_ && !updated_before && have_last_ && changed_area(last_, frame, &changed_)) {
    // Each side is held at 0 or more, since two negative sides of an empty area would multiply to
    // a positive one.
    const float area =
        std::max(0.0f, changed_.z - changed_.x) * std::max(0.0f, changed_.w - changed_.y);
    // In a 1280×720 window the limit is 230400 pixels: a 300×200 tile (60000) is updated, a change
    // across half the window is not.
    if (area <= 0.25f * static_cast<float>(frame.width) * static_cast<float>(frame.height)) {
      updated_ = true;
      return Use::update;
    }
  }
  // A direct frame leaves the picture behind. Were it still marked built, a repeat of this frame
  // would show the older picture.
  built_ = false;
  return Use::direct;
}

void UiLayerCache::begin_build(const UiFrame& frame) {
  // The target is remembered rather than taken to be 0, so the interface may itself be drawn into
  // another framebuffer.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outer_fbo_);
  if (frame.width != tex_w_ || frame.height != tex_h_) {
    release();
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // Shown pixel for pixel, so the nearest texel is the exact one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // No picture on this driver: every frame is drawn as it is.
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outer_fbo_));
      release();
      // The outer framebuffer is bound again, so the drawing that follows lands there; end_build
      // and show then do nothing with a picture.
      ready_ = false;
      return;
    }
    tex_w_ = frame.width;
    tex_h_ = frame.height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // Transparent black, so pixels the frame does not touch leave the window as it is when the
  // picture is blended over it.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  opaque_ = starts_opaque(frame);
  cover(frame);
}

// Where the picture goes back over the window (ui_cover_cells.h): quads shown
// from it, and plain fills where it holds nothing but those.
void UiLayerCache::cover(const UiFrame& frame) {
  const CoverPlan plan = plan_cover(frame);
  const auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
  std::vector<float> quads;
  for (const glm::vec4& r : plan.picture) {
    // Window rows run down, the texture's up.
    const float u0 = r.x / w, u1 = r.z / w, v0 = 1.0f - r.y / h, v1 = 1.0f - r.w / h;
    // Two triangles per rect. For rows 0 to 32 of a 720 px window, v runs from 1.0 down to about
    // 0.956.
    quads.insert(quads.end(), {r.x, r.y, u0, v0, r.z, r.y, u1, v0, r.z, r.w, u1, v1,
                               r.x, r.y, u0, v0, r.z, r.w, u1, v1, r.x, r.w, u0, v1});
  }
  cover_vertices_ = static_cast<GLsizei>(quads.size() / 4);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(),
               GL_STATIC_DRAW);
  std::vector<float> fills;
  for (const CoverPlan::Fill& f : plan.fills) {
    const glm::vec4& r = f.rect;
    const glm::vec4& c = f.color;
    for (auto [x, y] :
         {std::pair{r.x, r.y}, {r.z, r.y}, {r.z, r.w}, {r.x, r.y}, {r.z, r.w}, {r.x, r.w}})
      fills.insert(fills.end(), {x, y, c.r, c.g, c.b, c.a});
  }
  // Either count may be 0, and show then skips that draw. The fills stay in the plan's order,
  // which matters where translucent ones overlap.
  fill_vertices_ = static_cast<GLsizei>(fills.size() / 6);
  glBindBuffer(GL_ARRAY_BUFFER, fill_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fills.size() * sizeof(float)), fills.data(),
               GL_STATIC_DRAW);
}

// The whole frame is drawn again after this, but the scissor box lets only the changed area
// through. The texture already has the right size, since changed_area accepts only frames of the
// same window.
void UiLayerCache::begin_update(const UiFrame& frame) {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outer_fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // A pixel beyond the changed bounds on each side; GL's rows run up.
  const int x0 = std::clamp(static_cast<int>(std::floor(changed_.x)) - 1, 0, frame.width);
  const int x1 = std::clamp(static_cast<int>(std::ceil(changed_.z)) + 1, 0, frame.width);
  const int y0 = std::clamp(static_cast<int>(std::floor(changed_.y)) - 1, 0, frame.height);
  const int y1 = std::clamp(static_cast<int>(std::ceil(changed_.w)) + 1, 0, frame.height);
  glEnable(GL_SCISSOR_TEST);
  // With changed rows 40 to 99 in a 720 px window, y0 is 39 and y1 is 100, so the box starts at GL
  // row 620 and is 61 high.
  glScissor(x0, frame.height - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // The old pixels must go first, or translucent shapes would be blended over their earlier
  // selves. The scissor test is already on, so the rest of the picture survives.
  glClear(GL_COLOR_BUFFER_BIT);
  opaque_ = starts_opaque(frame);
  // Planned again for the whole frame, as a change can move shapes into cells that were empty or
  // held only fills.
  cover(frame);
}

void UiLayerCache::end_build() {
  glDisable(GL_SCISSOR_TEST);
  if (!ready_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outer_fbo_));
  // Set only once the drawing is done, so show never uses a picture that was merely begun.
  built_ = true;
}

void UiLayerCache::show() {
  if (!built_) return;
  const auto w = static_cast<float>(tex_w_), h = static_cast<float>(tex_h_);
  if (cover_vertices_ > 0) {
    glUseProgram(program_);
    glUniform2f(screen_, w, h);
    glUniform1i(layer_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    if (opaque_) {
      // An opaque first quad leaves nothing of the window to see, so the picture can simply
      // overwrite it.
      glDisable(GL_BLEND);
    } else {
      glEnable(GL_BLEND);
      // The picture's colours were multiplied by their alpha when drawn into it, so they are added
      // as they are. White at alpha 0.5 is held as 0.5; over a window value of 0.2 it gives 0.5 +
      // 0.5 × 0.2 = 0.6.
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawArrays(GL_TRIANGLES, 0, cover_vertices_);
  }
  if (fill_vertices_ > 0) {
    // Blended as the frame's own fills are.
    glUseProgram(fill_program_);
    glUniform2f(fill_screen_, w, h);
    glBindVertexArray(fill_vao_);
    // Enabled again here because an opaque picture has just turned blending off.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, fill_vertices_);
  }
  glBindVertexArray(0);
}

void UiLayerCache::keep(UiFrame& frame) {
  // Swapping avoids a copy, and clearing keeps the older vectors' storage for the next frame's
  // batching. Only the two vectors are emptied: the width, height and textures that come back are
  // the older frame's.
  std::swap(frame, last_);
  have_last_ = true;
  frame.vertices.clear();
  frame.runs.clear();
}

}  // namespace engine
