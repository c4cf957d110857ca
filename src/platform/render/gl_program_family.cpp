#include "platform/render/gl_program_family.h"

#include "platform/render/gl_program.h"

namespace engine {

GlProgramFamily::~GlProgramFamily() {
  clear();
}

void GlProgramFamily::clear() {
  if (!pipelines_.empty())
    glDeleteProgramPipelines(static_cast<GLsizei>(pipelines_.size()), pipelines_.data());
  for (GLuint p : programs_) glDeleteProgram(p);
  for (GLuint p : vertex_) glDeleteProgram(p);
  pipelines_.clear();
  programs_.clear();
  vertex_.clear();
}

namespace {

void bind_samplers(GLuint program, const std::vector<GlProgramFamily::Sampler>& samplers,
                   bool separable) {
  if (!separable) glUseProgram(program);
  for (const auto& [name, unit] : samplers) {
    const GLint at = glGetUniformLocation(program, name);
    if (at < 0) continue;  // a stage that does not read it
    if (separable)
      glProgramUniform1i(program, at, unit);
    else
      glUniform1i(at, unit);
  }
  if (!separable) glUseProgram(0);
}

}  // namespace

bool GlProgramFamily::build(const std::vector<std::string>& vertices,
                            const std::vector<std::string>& fragments, std::string* error,
                            const std::vector<Sampler>& samplers) {
  clear();
  if (gl_separable_programs_supported() && build_shared(vertices, fragments, samplers)) return true;
  // No pipelines, or the driver will not join these stages: linked programs.
  clear();
  for (const std::string& fragment : fragments) {
    GLuint p = gl_build_program(vertices[0].c_str(), fragment.c_str(), error);
    if (!p) return false;
    bind_samplers(p, samplers, false);
    programs_.push_back(p);
  }
  return true;
}

bool GlProgramFamily::build_shared(const std::vector<std::string>& vertices,
                                   const std::vector<std::string>& fragments,
                                   const std::vector<Sampler>& samplers) {
  std::string error;  // a stage that fails alone is tried again linked, which reports it
  for (const std::string& vertex : vertices) {
    GLuint p = gl_build_stage_program(GL_VERTEX_SHADER, vertex.c_str(), &error);
    if (!p) return false;
    vertex_.push_back(p);
  }
  for (const std::string& fragment : fragments) {
    GLuint p = gl_build_stage_program(GL_FRAGMENT_SHADER, fragment.c_str(), &error);
    if (!p) return false;
    bind_samplers(p, samplers, true);
    programs_.push_back(p);
  }
  pipelines_.resize(vertex_.size() * programs_.size());
  glGenProgramPipelines(static_cast<GLsizei>(pipelines_.size()), pipelines_.data());
  for (std::size_t v = 0; v < vertex_.size(); ++v)
    for (std::size_t f = 0; f < programs_.size(); ++f) {
      const GLuint pipeline = pipelines_[v * programs_.size() + f];
      glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex_[v]);
      glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, programs_[f]);
      // Stages whose outputs and inputs do not agree would draw nothing.
      glValidateProgramPipeline(pipeline);
      GLint valid = 0;
      glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &valid);
      if (!valid) return false;
    }
  return true;
}

void GlProgramFamily::use(std::size_t v, std::size_t f) const {
  if (!shared()) {
    glUseProgram(programs_[f]);
    return;
  }
  // A current program would stand in front of the pipeline.
  glUseProgram(0);
  glBindProgramPipeline(pipelines_[v * programs_.size() + f]);
}

}  // namespace engine
