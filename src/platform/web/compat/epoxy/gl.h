#pragma once
// The browser build draws through WebGL 2, which emscripten offers as OpenGL ES 3.0
// with its functions linked directly: the few questions the renderer asks libepoxy
// on the desktop are answered here.
#include <GLES3/gl3.h>

#include <cstring>

inline bool epoxy_is_desktop_gl() {
  return false;
}
inline int epoxy_gl_version() {
  return 30;
}
inline bool epoxy_has_gl_extension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

#include <GLES2/gl2ext.h>  // the anisotropic filtering extension's names

// WebGL 2 has no separable programs (an OpenGL ES 3.1 feature), and the renderer
// uses them only where epoxy_gl_version() says 3.1: their names compile here and
// are never called.
#define GL_PROGRAM_SEPARABLE 0x8258
#define GL_VERTEX_SHADER_BIT 0x00000001
#define GL_FRAGMENT_SHADER_BIT 0x00000002
inline void glGenProgramPipelines(GLsizei, GLuint*) {}
inline void glDeleteProgramPipelines(GLsizei, const GLuint*) {}
inline void glBindProgramPipeline(GLuint) {}
inline void glUseProgramStages(GLuint, GLbitfield, GLuint) {}
inline void glValidateProgramPipeline(GLuint) {}
inline void glGetProgramPipelineiv(GLuint, GLenum, GLint* params) {
  if (params) *params = 0;
}
inline void glProgramUniform1i(GLuint, GLint, GLint) {}

// WebGL fixes a buffer's kind at its first binding, and an index buffer must be
// first bound as one: the renderer fills its index buffers through the copy target
// (so as not to touch the bound vertex array's indices), which there would make
// them plain data buffers. A buffer never bound before that is first bound as an
// index buffer with no vertex array bound. (The renderer binds only index buffers
// to the copy target.)
inline void kerbside_web_bind_buffer(GLenum target, GLuint buffer) {
  if (target == GL_COPY_WRITE_BUFFER && buffer != 0 && !glIsBuffer(buffer)) {
    GLint array = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBindVertexArray(static_cast<GLuint>(array));
  }
  glBindBuffer(target, buffer);
}
#define glBindBuffer kerbside_web_bind_buffer
