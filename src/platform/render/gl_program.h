#pragma once
// Shader programs shared by the 3D and the interface drawing.
#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Builds a program from two GLSL ES 3.00 sources; 0 with *error set on failure,
// naming the program (`name`, what it draws) and the stage that failed.
// A program linked once is kept as a driver binary in shader_cache_dir(), so later
// starts skip compiling; a binary the driver refuses is rebuilt from source.
GLuint gl_build_program(const std::string& name, const char* vertex_source,
                        const char* fragment_source, std::string* error);

// Whether programs of one stage can be joined in pipelines (ES 3.1).
bool gl_separable_programs_supported();

// A program of one stage (`kind`), for a pipeline; kept as a binary like the others.
GLuint gl_build_stage_program(const std::string& name, GLenum kind, const char* source,
                              std::string* error);

// Whether programs built on this thread from now on are stored as binaries (they
// are by default). The warm-up's threads store none: what they build is only for
// the driver's own cache, and what is kept is what the game draws with.
void gl_store_program_binaries(bool store);

// A stored program binary as read back from the cache: its driver format and bytes;
// false when `data` is not one.
bool gl_parse_program_binary(const std::vector<char>& data, std::uint32_t* format,
                             std::vector<char>* bytes);

// $XDG_CACHE_HOME/kerbside, else ~/.cache/kerbside; empty when neither is known.
std::filesystem::path shader_cache_dir();

}  // namespace engine
