#pragma once
// Shader programs shared by the 3D and the interface drawing.
#include <epoxy/gl.h>

#include <string>

namespace engine {

// Builds a program from two GLSL ES 3.00 sources; 0 with *error set on failure.
GLuint gl_build_program(const char* vertex_source, const char* fragment_source, std::string* error);

}  // namespace engine
