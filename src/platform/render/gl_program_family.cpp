/*
 * Builds each pairing of vertex and fragment stage a renderer may ask for, and makes one current
 * for drawing. build() first tries separate stage programs joined through pipelines, then falls
 * back to whole linked programs. Which of the two took effect is not stored: shared() reads it
 * from pipelines_ being non-empty, and prepare() and use() branch on that. Call build() first,
 * then prepare() for a vertex stage left out of it, then use(). The GL context must be current
 * throughout, destruction included.
 */
#include "platform/render/gl_program_family.h"

#include <algorithm>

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
  vertex_sources_.clear();
}

namespace {

void bind_samplers(GLuint program, const std::vector<GlProgramFamily::Sampler>& samplers,
                   bool separable) {
  // glUniform1i writes to the current program, so a linked one is made current here;
  // glProgramUniform1i names its target and leaves the current program alone.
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
                            const std::vector<Sampler>& samplers, std::size_t first) {
  clear();
  // A failed shared attempt can leave pipelines_ filled, which would make shared() true for linked
  // programs, hence the second clear() before linking.
  if (gl_separable_programs_supported() && build_shared(vertices, fragments, samplers, first))
    return true;
  // No pipelines, or the driver will not join these stages: linked programs.
  clear();
  for (const std::string& fragment : fragments) {
    GLuint p = gl_build_program(name_ + " with fragment stage " + std::to_string(programs_.size()),
                                vertices[0].c_str(), fragment.c_str(), error);
    // Members linked so far stay in programs_ until the next clear().
    if (!p) return false;
    bind_samplers(p, samplers, false);
    programs_.push_back(p);
  }
  return true;
}

bool GlProgramFamily::build_shared(const std::vector<std::string>& vertices,
                                   const std::vector<std::string>& fragments,
                                   const std::vector<Sampler>& samplers, std::size_t first) {
  std::string error;  // a stage that fails alone is tried again linked, which reports it
  for (const std::string& fragment : fragments) {
    GLuint p = gl_build_stage_program(name_ + " fragment stage " + std::to_string(programs_.size()),
                                      GL_FRAGMENT_SHADER, fragment.c_str(), &error);
    if (!p) return false;
    bind_samplers(p, samplers, true);
    programs_.push_back(p);
  }
  vertex_sources_ = vertices;
  // Zero marks a stage not built yet; prepare() relies on it.
  vertex_.assign(vertices.size(), 0);
  pipelines_.assign(vertices.size() * programs_.size(), 0);
  for (std::size_t v = 0; v < vertices.size(); ++v)
    if ((first == kEvery || v == first) && !join(v, &error)) return false;
  return true;
}

bool GlProgramFamily::join(std::size_t v, std::string* error) {
  // One row per vertex stage: with 5 fragment stages, stage 1 owns entries 5 to 9, and fragment
  // stage 3 is entry 8.
  GLuint* row = &pipelines_[v * programs_.size()];
  const auto count = static_cast<GLsizei>(programs_.size());
  vertex_[v] = gl_build_stage_program(name_ + " vertex stage " + std::to_string(v),
                                      GL_VERTEX_SHADER, vertex_sources_[v].c_str(), error);
  if (vertex_[v]) {
    glGenProgramPipelines(count, row);
    bool valid = true;
    for (std::size_t f = 0; f < programs_.size() && valid; ++f) {
      glUseProgramStages(row[f], GL_VERTEX_SHADER_BIT, vertex_[v]);
      glUseProgramStages(row[f], GL_FRAGMENT_SHADER_BIT, programs_[f]);
      // Stages whose outputs and inputs do not agree would draw nothing.
      glValidateProgramPipeline(row[f]);
      GLint ok = 0;
      glGetProgramPipelineiv(row[f], GL_VALIDATE_STATUS, &ok);
      valid = ok != 0;
    }
    if (valid) return true;
    if (error)
      *error = name_ + " vertex stage " + std::to_string(v) + " does not match the fragment stages";
  }
  // Left unbuilt, so that nothing draws with half a row.
  glDeleteProgramPipelines(count, row);
  // Zeroed names can be deleted again harmlessly, since GL ignores 0. With vertex_[v] also back at
  // 0, a later prepare() tries the stage again.
  std::fill(row, row + count, 0u);
  glDeleteProgram(vertex_[v]);
  vertex_[v] = 0;
  return false;
}

bool GlProgramFamily::prepare(std::size_t v, std::string* error) {
  // A non-zero vertex_[v] means its whole row validated, because join() resets it on failure.
  if (!shared() || vertex_[v]) return true;
  return join(v, error);
}

void GlProgramFamily::use(std::size_t v, std::size_t f) const {
  // Linked members all contain vertex stage 0, so v plays no part here.
  if (!shared()) {
    glUseProgram(programs_[f]);
    return;
  }
  // A current program would stand in front of the pipeline.
  glUseProgram(0);
  glBindProgramPipeline(pipelines_[v * programs_.size() + f]);
}

}  // namespace engine
