#include "platform/render/gl_program.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/render/disk_cache.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'K', 'S', 'P', 'B'};

thread_local bool storing = true;  // see gl_store_program_binaries

GLuint compile(const std::string& name, GLenum kind, const char* source, std::string* error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error)
      *error = name + ": its " + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
               " stage does not compile: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

std::string gl_string(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

// Program binaries need ES 3.0, GL 4.1 or the extension, and a driver that offers
// at least one format.
bool binaries_supported() {
#ifdef __EMSCRIPTEN__
  return false;  // WebGL keeps no program binaries
#endif
  const bool api = epoxy_is_desktop_gl() ? epoxy_gl_version() >= 41 ||
                                               epoxy_has_gl_extension("GL_ARB_get_program_binary")
                                         : epoxy_gl_version() >= 30;
  if (!api) return false;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
}

// One file per program and driver: a program built by another driver, another
// version of it or other sources is never offered to this one.
std::string cache_name(const std::string& vs, const std::string& fs_text) {
  return "program-" +
         cache_key(vs + '\0' + fs_text + '\0' + gl_string(GL_VENDOR) + '\0' +
                   gl_string(GL_RENDERER) + '\0' + gl_string(GL_VERSION)) +
         ".bin";
}

}  // namespace

// A stored binary: magic, format, length, then the driver's bytes.
bool gl_parse_program_binary(const std::vector<char>& data, std::uint32_t* format,
                             std::vector<char>* bytes) {
  constexpr std::size_t kHeader = sizeof kMagic + 2 * sizeof(std::uint32_t);
  if (data.size() <= kHeader || !std::equal(kMagic, kMagic + 4, data.begin())) return false;
  std::uint32_t f = 0, length = 0;
  std::memcpy(&f, data.data() + 4, sizeof f);
  std::memcpy(&length, data.data() + 8, sizeof length);
  if (length != data.size() - kHeader) return false;
  *format = f;
  bytes->assign(data.begin() + kHeader, data.end());
  return true;
}

namespace {

void store_binary(const std::string& name, GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  std::vector<char> bytes(static_cast<std::size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, bytes.data());
  if (written <= 0) return;
  const auto f = static_cast<std::uint32_t>(format), n = static_cast<std::uint32_t>(written);
  std::vector<char> data(sizeof kMagic + sizeof f + sizeof n + n);
  std::memcpy(data.data(), kMagic, sizeof kMagic);
  std::memcpy(data.data() + 4, &f, sizeof f);
  std::memcpy(data.data() + 8, &n, sizeof n);
  std::memcpy(data.data() + 12, bytes.data(), n);
  write_cached(name, data);
}

GLuint from_binary(const std::string& name, bool separable) {
  std::vector<char> data, bytes;
  std::uint32_t format = 0;
  if (!read_cached(name, &data)) return 0;
  if (!gl_parse_program_binary(data, &format, &bytes)) {
    drop_cached(name);
    return 0;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint p = glCreateProgram();
  if (separable) glProgramParameteri(p, GL_PROGRAM_SEPARABLE, GL_TRUE);
  glProgramBinary(p, format, bytes.data(), static_cast<GLsizei>(bytes.size()));
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  // A driver that changed underneath (or a damaged file) refuses the binary: the
  // caller compiles from source and stores a fresh one.
  if (glGetError() != GL_NO_ERROR || !ok) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The sources are GLSL ES 3.00. A desktop context reads them as they are when it
// has ES 3 compatibility; else they are also valid GLSL 3.30 under that header.
std::string source_for(const char* s) {
  const bool as_330 = epoxy_is_desktop_gl() && !epoxy_has_gl_extension("GL_ARB_ES3_compatibility");
  const std::string text = s;
  const std::string es = "#version 300 es";
  return as_330 && text.rfind(es, 0) == 0 ? "#version 330 core" + text.substr(es.size()) : text;
}

struct Stage {
  GLenum kind;
  std::string text;
};

// Compiles and links `stages` into one program, or reads it back from its stored
// binary (`name`, empty when binaries are not kept).
// `program`: what it draws, for the error.
GLuint link(const std::string& program, const std::vector<Stage>& stages, bool separable,
            const std::string& name, std::string* error) {
  if (!name.empty())
    if (GLuint p = from_binary(name, separable)) return p;
  std::vector<GLuint> shaders;
  for (const Stage& stage : stages) {
    GLuint s = compile(program, stage.kind, stage.text.c_str(), error);
    if (!s) {
      for (GLuint made : shaders) glDeleteShader(made);
      return 0;
    }
    shaders.push_back(s);
  }
  GLuint p = glCreateProgram();
  for (GLuint s : shaders) glAttachShader(p, s);
  if (separable) glProgramParameteri(p, GL_PROGRAM_SEPARABLE, GL_TRUE);
  if (!name.empty()) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(p);
  for (GLuint s : shaders) glDeleteShader(s);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = program + ": its stages do not link: " + log;
    glDeleteProgram(p);
    return 0;
  }
  if (!name.empty() && storing) store_binary(name, p);
  return p;
}

}  // namespace

void gl_store_program_binaries(bool store) {
  storing = store;
}

std::filesystem::path shader_cache_dir() {
  return cache_dir();
}

GLuint gl_build_program(const std::string& program, const char* vs, const char* fs_source,
                        std::string* error) {
  const std::string vs_text = source_for(vs), fs_text = source_for(fs_source);
  const std::string name = binaries_supported() ? cache_name(vs_text, fs_text) : std::string();
  return link(program, {{GL_VERTEX_SHADER, vs_text}, {GL_FRAGMENT_SHADER, fs_text}}, false, name,
              error);
}

bool gl_separable_programs_supported() {
  // Desktop GLSL would want gl_PerVertex declared for them; desktop contexts keep
  // linked programs.
  return !epoxy_is_desktop_gl() && epoxy_gl_version() >= 31;
}

GLuint gl_build_stage_program(const std::string& program, GLenum kind, const char* source,
                              std::string* error) {
  const std::string text = source_for(source);
  const std::string name =
      binaries_supported()
          ? cache_name(kind == GL_VERTEX_SHADER ? "separable vertex" : "separable fragment", text)
          : std::string();
  return link(program, {{kind, text}}, true, name, error);
}

}  // namespace engine
