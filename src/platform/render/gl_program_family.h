#pragma once
// Programs made of a few vertex stages and a few fragment stages. A software
// rasteriser compiles a program's vertex code anew for every program it is linked
// into, so where the context has pipelines (ES 3.1) each stage is a program of its
// own, compiled once and joined to the others at draw time. Elsewhere (ES 3.0
// phones) each fragment stage is linked with the first vertex stage, which must
// then serve every member: the later vertex stages are only cheaper special cases
// of it.
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class GlProgramFamily {
 public:
  // `name`: what the family draws, for its errors (each names the stage too).
  explicit GlProgramFamily(std::string name = "the shader family") : name_(std::move(name)) {}
  GlProgramFamily(const GlProgramFamily&) = delete;
  GlProgramFamily& operator=(const GlProgramFamily&) = delete;
  ~GlProgramFamily();

  // A fragment stage's sampler and the texture unit it reads.
  using Sampler = std::pair<const char*, GLint>;

  static constexpr std::size_t kEvery = SIZE_MAX;

  // False with *error set when a stage does not build. `samplers` are bound to
  // their units before the stages are joined: a driver may refuse a pipeline whose
  // samplers of two kinds still share unit 0. Where stages are shared and `first`
  // names one vertex stage, only that one is built now (a stage costs a software
  // rasteriser's compiler even when no frame uses it); the others at their first
  // prepare().
  bool build(const std::vector<std::string>& vertices, const std::vector<std::string>& fragments,
             std::string* error, const std::vector<Sampler>& samplers = {},
             std::size_t first = kEvery);

  // Builds vertex stage `v` and joins it to every fragment stage, if that is not
  // done yet; false with *error set when it does not build. Linked members need
  // nothing more.
  bool prepare(std::size_t v, std::string* error);

  // The draws that follow use vertex stage `v` (prepared) with fragment stage `f`.
  void use(std::size_t v, std::size_t f) const;

  // The programs holding the uniforms of each stage (one program when the member
  // is linked): glUseProgram one, then set its uniforms. Every program that holds
  // vertex uniforms is listed once in vertex_programs(), 0 for a stage not built yet.
  GLuint vertex_stage(std::size_t v, std::size_t f) const {
    return shared() ? vertex_[v] : programs_[f];
  }
  GLuint fragment_stage(std::size_t f) const { return programs_[f]; }
  const std::vector<GLuint>& vertex_programs() const { return shared() ? vertex_ : programs_; }

  std::size_t fragments() const { return programs_.size(); }
  bool shared() const { return !pipelines_.empty(); }

 private:
  std::string name_;
  bool build_shared(const std::vector<std::string>& vertices,
                    const std::vector<std::string>& fragments, const std::vector<Sampler>& samplers,
                    std::size_t first);
  bool join(std::size_t v, std::string* error);
  void clear();

  std::vector<std::string> vertex_sources_;  // when shared, for the stages built later
  std::vector<GLuint> vertex_;               // vertex programs, when shared
  std::vector<GLuint> programs_;             // fragment programs, or linked members
  std::vector<GLuint> pipelines_;            // by vertex * fragments() + fragment, when shared
};

}  // namespace engine
