// Program binaries: a binary the driver refuses (same name, bytes it cannot use)
// gives way to a program built from source, which is stored again.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/render/gl_program.h"

namespace {

namespace fs = std::filesystem;

// One test takes a small program through three builds with identical name and sources: the first
// fills an empty cache folder, the second must leave the stored file byte for byte alone, and the
// third meets a damaged copy and must still give a linked program. The file on disk links the
// steps, so their order matters, and the cache variable has to be set before the first build.
const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }
)";
const char* kFragment = R"(#version 300 es
precision mediump float;
out vec4 frag;
void main() { frag = vec4(0.2, 0.4, 0.6, 1.0); }
)";

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<char> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShaderCache, ABinaryTheDriverRefusesIsRebuiltFromSource) {
  const fs::path dir =
      fs::temp_directory_path() / ("kerbside-shader-cache-" + std::to_string(::getpid()));
  // Process ids get reused, so leftovers of an earlier run could break the count of exactly one
  // file below.
  fs::remove_all(dir);
  // The final 0 keeps a video driver already chosen in the environment; the cache folder below is
  // overwritten regardless.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("XDG_CACHE_HOME", dir.c_str(), 1);
  ASSERT_EQ(engine::shader_cache_dir(), dir / "kerbside");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    GTEST_SKIP() << "no OpenGL ES 3 context";
  }

  std::string error;
  GLuint first = engine::gl_build_program("the test program", kVertex, kFragment, &error);
  ASSERT_NE(first, 0u) << error;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir / "kerbside")) files.push_back(e.path());
  if (files.empty()) GTEST_SKIP() << "this driver offers no program binaries";
  ASSERT_EQ(files.size(), 1u);
  const std::vector<char> stored = read_all(files[0]);

  // The same start again reads the binary back and leaves it as it was.
  GLuint again = engine::gl_build_program("the test program", kVertex, kFragment, &error);
  EXPECT_NE(again, 0u) << error;
  EXPECT_EQ(read_all(files[0]), stored);

  // Keep the header, spoil the driver's bytes.
  std::vector<char> spoiled = stored;
  // The first 12 bytes stay as they are. XOR with a non-zero constant changes each later byte, so
  // 0x00 becomes 0x5a.
  for (std::size_t i = 12; i < spoiled.size(); ++i)
    spoiled[i] = static_cast<char>(spoiled[i] ^ 0x5a);
  {
    // The inner scope closes the stream, so the spoiled bytes are flushed to disk before the next
    // build reads them.
    std::ofstream out(files[0], std::ios::binary | std::ios::trunc);
    out.write(spoiled.data(), static_cast<std::streamsize>(spoiled.size()));
  }
  GLuint rebuilt = engine::gl_build_program("the test program", kVertex, kFragment, &error);
  EXPECT_NE(rebuilt, 0u) << error;
  GLint linked = 0;
  glGetProgramiv(rebuilt, GL_LINK_STATUS, &linked);
  EXPECT_TRUE(linked);
  EXPECT_NE(read_all(files[0]), spoiled) << "the refused binary was kept";

  for (GLuint p : {first, again, rebuilt}) glDeleteProgram(p);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  fs::remove_all(dir);
}

}  // namespace
