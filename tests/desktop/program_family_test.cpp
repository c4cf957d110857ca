// Program families: every vertex stage drawn with every fragment stage where the
// context joins stages in pipelines, the first vertex stage for all where it does
// not (ES 3.0, or stages that do not match), and the same pictures again from the
// stored binaries.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "es_window_test.h"
#include "platform/render/gl_program.h"
#include "platform/render/gl_program_family.h"

namespace {

namespace fs = std::filesystem;

// A triangle over the whole window, in the colour the vertex stage names.
std::string vertex(const char* red, const char* extra_output = "") {
  return std::string("#version 300 es\nout vec4 v_color;\n") + extra_output + R"(
void main() {
  v_color = vec4()" +
         red + R"(, 0.0, 0.0, 1.0);
  gl_Position = vec4(float(gl_VertexID == 1) * 4.0 - 1.0, float(gl_VertexID == 2) * 4.0 - 1.0, 0.0, 1.0);
}
)";
}
const char* kPassColor = R"(#version 300 es
precision highp float;
in vec4 v_color;
out vec4 frag;
void main() { frag = v_color; }
)";
const char* kAddGreen = R"(#version 300 es
precision highp float;
in vec4 v_color;
out vec4 frag;
void main() { frag = vec4(v_color.r, 0.6, 0.0, 1.0); }
)";

class ProgramFamily : public EsWindowTest {
 protected:
  ProgramFamily() : EsWindowTest("program-family") {}
  void SetUp() override {
    EsWindowTest::SetUp();
    if (IsSkipped()) return;
    glGenVertexArrays(1, &vao_);
  }
  void TearDown() override {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    EsWindowTest::TearDown();
  }
  // Red and green of the window's centre after drawing with member (v, f).
  std::array<int, 2> draw(const engine::GlProgramFamily& family, std::size_t v, std::size_t f) {
    glViewport(0, 0, 16, 16);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    family.use(v, f);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    unsigned char px[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glUseProgram(0);
    if (family.shared()) glBindProgramPipeline(0);
    return {px[0], px[1]};
  }

  GLuint vao_ = 0;
};

TEST_F(ProgramFamily, EachMemberDrawsWithItsStagesAndAgainFromStoredBinaries) {
  const std::vector<std::string> vertices = {vertex("0.2"), vertex("0.8")};
  const std::vector<std::string> fragments = {kPassColor, kAddGreen};
  std::vector<std::array<int, 2>> first;
  for (int start = 0; start < 2; ++start) {
    engine::GlProgramFamily family;
    std::string error;
    ASSERT_TRUE(family.build(vertices, fragments, &error)) << error;
    EXPECT_EQ(family.shared(), engine::gl_separable_programs_supported());
    for (std::size_t v = 0; v < 2; ++v)
      for (std::size_t f = 0; f < 2; ++f) {
        const auto px = draw(family, v, f);
        // Linked members all have the first vertex stage.
        const int red = family.shared() && v == 1 ? 204 : 51;
        EXPECT_NEAR(px[0], red, 1) << "vertex " << v << " fragment " << f << " start " << start;
        EXPECT_NEAR(px[1], f == 1 ? 153 : 0, 1) << "vertex " << v << " fragment " << f;
        if (start == 0)
          first.push_back(px);
        else
          EXPECT_EQ(px, first[v * 2 + f]) << "from the stored binaries";
      }
    if (start == 0 && fs::exists(dir_ / "kerbside")) {
      std::size_t files = 0;
      for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "kerbside")) ++files;
      EXPECT_EQ(files, family.shared() ? 4u : 2u) << "one binary per stage, or per linked member";
    }
  }
}

// A vertex stage with an output no fragment stage reads cannot join it in a
// pipeline (ES wants the two to match exactly); the family links them instead.
// A colour map and a depth map: samplers of two kinds, which may not share a unit.
const char* kTwoMaps = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec4 v_color;
uniform sampler2D u_tex;
uniform sampler2DShadow u_shadow_map;
out vec4 frag;
void main() { frag = v_color * texture(u_tex, vec2(0.5)) * texture(u_shadow_map, vec3(0.5)); }
)";

TEST_F(ProgramFamily, SamplersReadTheUnitsTheyWereGivenBeforeTheStagesAreJoined) {
  engine::GlProgramFamily family;
  std::string error;
  ASSERT_TRUE(family.build({vertex("0.2")}, {kTwoMaps, kTwoMaps}, &error,
                           {{"u_tex", 0}, {"u_shadow_map", 1}, {"u_absent", 2}}))
      << error;
  EXPECT_EQ(family.shared(), engine::gl_separable_programs_supported());
  for (std::size_t f = 0; f < family.fragments(); ++f) {
    const GLuint p = family.fragment_stage(f);
    GLint tex = -1, map = -1;
    glGetUniformiv(p, glGetUniformLocation(p, "u_tex"), &tex);
    glGetUniformiv(p, glGetUniformLocation(p, "u_shadow_map"), &map);
    EXPECT_EQ(tex, 0) << "fragment " << f;
    EXPECT_EQ(map, 1) << "fragment " << f;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramFamily, StagesThatDoNotMatchAreLinkedInstead) {
  engine::GlProgramFamily family;
  std::string error;
  ASSERT_TRUE(family.build({vertex("0.2", "out vec4 v_spare;\n")}, {kAddGreen}, &error)) << error;
  EXPECT_FALSE(family.shared());
  const auto px = draw(family, 0, 0);
  EXPECT_NEAR(px[0], 51, 1);
  EXPECT_NEAR(px[1], 153, 1);
}

// Vertex stages a frame may never need are built at their first prepare(); one
// that does not build, or does not match, is reported and leaves the rest drawing.
TEST_F(ProgramFamily, VertexStagesLeftForLaterAreBuiltWhenPrepared) {
  const std::vector<std::string> vertices = {vertex("0.8"), vertex("0.2"),
                                             "#version 300 es\nvoid main() { oops; }\n",
                                             vertex("0.2", "out vec4 v_spare;\n")};
  engine::GlProgramFamily family("the lit test");
  std::string error;
  ASSERT_TRUE(family.build(vertices, {kPassColor, kAddGreen}, &error, {}, 1)) << error;
  const bool shared = family.shared();
  EXPECT_EQ(shared, engine::gl_separable_programs_supported());
  if (shared) {
    EXPECT_EQ(family.vertex_programs()[0], 0u) << "built before it was needed";
  }
  // Linked members all have the first vertex stage, built or not.
  EXPECT_NEAR(draw(family, 1, 1)[0], shared ? 51 : 204, 1);
  ASSERT_TRUE(family.prepare(0, &error)) << error;
  for (std::size_t f = 0; f < 2; ++f) {
    const auto px = draw(family, 0, f);
    EXPECT_NEAR(px[0], 204, 1) << "fragment " << f;
    EXPECT_NEAR(px[1], f == 1 ? 153 : 0, 1) << "fragment " << f;
  }
  for (std::size_t bad : {2u, 3u}) {
    error.clear();
    EXPECT_EQ(family.prepare(bad, &error), !shared) << "stage " << bad;
    if (!shared) continue;
    // The error names the family, the stage and what went wrong.
    const std::string said =
        bad == 2 ? "the lit test vertex stage 2: its vertex stage does not compile: "
                 : "the lit test vertex stage 3 does not match the fragment stages";
    EXPECT_EQ(error.substr(0, said.size()), said) << error;
    EXPECT_EQ(family.vertex_programs()[bad], 0u) << "stage " << bad;
  }
  EXPECT_NEAR(draw(family, 1, 0)[0], shared ? 51 : 204, 1) << "the built stages still draw";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A fragment stage that does not compile fails the build, naming the family,
// the member and the stage, with the compiler's words.
TEST_F(ProgramFamily, AStageThatDoesNotBuildIsNamed) {
  engine::GlProgramFamily family("the broken test");
  std::string error;
  EXPECT_FALSE(family.build({vertex("0.2")},
                            {kPassColor, "#version 300 es\nvoid main() { oops; }\n"}, &error));
  const std::string said =
      "the broken test with fragment stage 1: its fragment stage does not compile: ";
  EXPECT_EQ(error.substr(0, said.size()), said) << error;
  EXPECT_GT(error.size(), said.size()) << "the compiler's log";
}

}  // namespace
