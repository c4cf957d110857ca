/*
 * Writes depth and no colour for a list of window rectangles, two triangles each. init makes the
 * program, vertex array and buffer that later draw calls reuse and the destructor frees, so all of
 * them need the GL context current. If the program does not build, its handle stays 0 and draw
 * does nothing.
 */
#include "platform/render/depth_cover.h"

#include "platform/render/gl_program.h"
#include "platform/render/window_space.h"

namespace engine {

namespace {

const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
uniform vec2 u_screen;
)" KERB_GLSL_WINDOW_TO_CLIP R"(void main() {
  gl_Position = window_to_clip(a_pos, u_screen, -1.0);
}
)";

const char* kFragmentShader = R"(#version 300 es
precision mediump float;
out vec4 frag;
void main() { frag = vec4(0.0); }
)";

}  // namespace

DepthCover::~DepthCover() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

bool DepthCover::init(std::string* error) {
  program_ = gl_build_program("the interface's cover over the 3D view", kVertexShader,
                              kFragmentShader, error);
  if (!program_) return false;
  screen_ = glGetUniformLocation(program_, "u_screen");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  // The vertex array remembers the buffer bound at this call, so vbo_ has to be bound first.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);
  return true;
}

void DepthCover::draw(const std::vector<glm::vec4>& rects, int width, int height) {
  if (!program_ || rects.empty()) return;
  vertices_.clear();
  for (const glm::vec4& r : rects) {
    // A rect (10, 20, 110, 60) shrinks to (11, 21, 109, 59). One two pixels wide or less has
    // nothing left and is skipped.
    const float x0 = r.x + 1.0f, y0 = r.y + 1.0f, x1 = r.z - 1.0f, y1 = r.w - 1.0f;
    if (x1 <= x0 || y1 <= y0) continue;
    vertices_.insert(vertices_.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
  }
  if (vertices_.empty()) return;
  GLint array_buffer = 0;  // the caller's, which its draws may go on to use
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
  glUseProgram(program_);
  glUniform2f(screen_, static_cast<float>(width), static_cast<float>(height));
  glBindVertexArray(vao_);
  // Binding the vertex array does not bind GL_ARRAY_BUFFER, which the upload below writes to.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)),
               vertices_.data(), GL_STREAM_DRAW);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // GL writes no depth while the test is disabled, so it is enabled with a function that passes
  // whatever depth is already there.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / 2));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer));
}

}  // namespace engine
