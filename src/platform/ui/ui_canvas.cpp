#include "platform/ui/ui_canvas.h"

#include <epoxy/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/render/gl_program_family.h"
#include "platform/render/gl_warmup.h"
#include "platform/render/window_space.h"
#include "platform/ui/ui_layer_cache.h"
#include "platform/ui/ui_run_order.h"
#include "platform/ui/ui_text.h"

namespace engine {

namespace {

using Rect = ScreenRect;

const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_params;
uniform vec2 u_screen;
// As precise as the fragment stages read them (stages joined in a pipeline must
// agree).
out mediump vec2 v_uv;
out mediump vec4 v_color;
out mediump vec4 v_params;
)" KERB_GLSL_WINDOW_TO_CLIP R"(void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_params = a_params;
  gl_Position = window_to_clip(a_pos, u_screen, 0.0);
}
)";

// Shapes: rounded boxes (signed distance, anti-aliased), rings (optionally only
// their upper wedge) and flat triangles. Glyphs have a shader of their own, so a
// software rasteriser does not sample a texture for every filled pixel.
const char* kShapeShader = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_params;
out vec4 frag;
void main() {
  float kind = v_params.w;
  float a = 1.0;
  if (kind < 0.5) {
    vec2 q = abs(v_uv) - v_params.xy + v_params.z;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_params.z;
    a = clamp(0.5 - d, 0.0, 1.0);
  } else if (kind < 2.5) {
    float d = abs(length(v_uv) - v_params.x) - v_params.y * 0.5;
    a = clamp(0.5 - d, 0.0, 1.0);
    if (v_params.z > 0.0 && -v_uv.y < abs(v_uv.x) * v_params.z) a = 0.0;
  }
  frag = vec4(v_color.rgb, v_color.a * a);
}
)";

// Plain fills (sharp rectangles, triangles): the bulk of the pixels, kept cheap.
// It declares every input it skips: stages joined in a pipeline must match.
const char* kFlatShader = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_params;
out vec4 frag;
void main() { frag = v_color; }
)";

const char* kTextShader = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_params;
uniform sampler2D u_font;
out vec4 frag;
void main() {
  frag = vec4(v_color.rgb, v_color.a * texture(u_font, v_uv).r);
}
)";

constexpr float kSmallPiece = 64.0f * 64.0f;  // px²

// The interface's programs, by Mode.
bool build_programs(GlProgramFamily* programs, std::string* error) {
  return programs->build({kVertexShader}, {kFlatShader, kShapeShader, kTextShader}, error,
                         {{"u_font", 0}});
}

// The vertex array over a buffer of UiVertex.
void make_vertex_array(GLuint* vao, GLuint* vbo) {
  glGenVertexArrays(1, vao);
  glGenBuffers(1, vbo);
  glBindVertexArray(*vao);
  glBindBuffer(GL_ARRAY_BUFFER, *vbo);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, p0)));
  glBindVertexArray(0);
}

// What every interface draw is drawn with.
void set_draw_state() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

std::string warmup_name(int mode) {
  return "ui " + std::to_string(mode);
}

// One draw with program `mode` as a frame draws it (an atlas of the same kind for
// text), in the current context, so its pixel code is compiled and cached.
void warm(int mode) {
  GlProgramFamily programs;
  if (!build_programs(&programs, nullptr)) return;
  GLuint vao = 0, vbo = 0, texture = 0;
  make_vertex_array(&vao, &vbo);
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char glyph[16] = {};
  upload_glyph_atlas(4, 4, glyph);
  set_draw_state();
  const GLuint vp = programs.vertex_stage(0, static_cast<std::size_t>(mode));
  glUseProgram(vp);
  glUniform2f(glGetUniformLocation(vp, "u_screen"), 16.0f, 16.0f);
  programs.use(0, static_cast<std::size_t>(mode));
  const UiVertex v[3] = {{1, 1, 0, 0, 1, 1, 1, 1, 4, 4, 0, 3},
                         {9, 1, 1, 0, 1, 1, 1, 1, 4, 4, 0, 3},
                         {1, 9, 0, 1, 1, 1, 1, 1, 4, 4, 0, 3}};
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glFinish();
  glBindVertexArray(0);
  glDeleteTextures(1, &texture);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
}

}  // namespace

struct UiCanvas::Impl {
  // By Mode: flat, shape, text.
  GlProgramFamily programs;
  GLuint vao = 0, vbo = 0;
  std::vector<GLint> screen;  // by program of programs.vertex_programs()
  UiFonts fonts;
  std::vector<GlyphQuad> glyphs;  // a text's, before they are batched
  // The frame's drawing, batched in runs and drawn at its end (or shown from the
  // picture of it when it repeats the last frame).
  UiFrame frame;
  UiFrame ordered;  // the frame as drawn: its runs joined (ui_run_order.h)
  UiLayerCache layer;
  bool keep_picture = false;  // this frame may be shown from (and kept as) a picture
  enum class Mode { flat = kUiFlatProgram, shape, text };
  std::array<bool, 3> drawn_with{};  // by Mode: drawn with yet
  Mode batch_mode = Mode::flat;
  GLuint batch_texture = 0;
  float alpha = 1.0f;
  std::vector<glm::vec4>* opaque = nullptr;  // where flat opaque fills are listed, if anywhere

  ~Impl() {
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
  }

  // ---- a frame of drawing --------------------------------------------------------
  void begin(int width, int height, bool cached) {
    keep_picture = cached;
    frame.width = width;
    frame.height = height;
    frame.textures = fonts.generation();
    frame.vertices.clear();
    frame.runs.clear();
    batch_mode = Mode::flat;
    batch_texture = 0;
    frame.runs.push_back({static_cast<int>(Mode::flat), 0, 0});
  }
  // Forgets what is batched (drawn, or recorded only for what it covers).
  void discard() {
    frame.vertices.clear();
    frame.runs.clear();
    frame.runs.push_back({static_cast<int>(Mode::flat), 0, 0});
    fonts.delete_retired();
  }
  void end() {
    if (!keep_picture) {
      draw_batched();
    } else {
      switch (layer.plan(frame)) {
        case UiLayerCache::Use::direct:
          draw_batched();
          break;
        case UiLayerCache::Use::build:
          layer.begin_build(frame);
          draw_batched();
          layer.end_build();
          if (!layer.built()) break;  // no picture here: drawn as it is
          [[fallthrough]];
        case UiLayerCache::Use::update:
          layer.begin_update(frame);
          draw_batched();
          layer.end_build();
          [[fallthrough]];
        case UiLayerCache::Use::reuse:
          layer.show();
          break;
      }
      layer.keep(frame);
    }
    discard();
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
  }
  // ---- batching ---------------------------------------------------------------
  void use(Mode mode, GLuint texture = 0) {
    if (mode != batch_mode || texture != batch_texture) {
      batch_mode = mode;
      batch_texture = texture;
      UiRun& last = frame.runs.back();
      if (last.first == frame.vertices.size())
        last = {static_cast<int>(mode), texture, last.first};  // nothing drawn with it yet
      else
        frame.runs.push_back({static_cast<int>(mode), texture, frame.vertices.size()});
    }
  }
  // What follows is another widget: a run of its own, however it is drawn, so the
  // runs can be joined by where each widget lies (ui_run_order.h).
  void mark() {
    UiRun& last = frame.runs.back();
    if (last.first != frame.vertices.size())
      frame.runs.push_back({last.program, last.texture, frame.vertices.size()});
  }
  // Draws what is batched so far on the bound framebuffer, in one upload.
  void draw_batched() {
    if (frame.vertices.empty()) return;
    order_runs(frame, &ordered);
    const auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    glViewport(0, 0, frame.width, frame.height);
    set_draw_state();
    for (std::size_t i = 0; i < screen.size(); ++i) {
      glUseProgram(programs.vertex_programs()[i]);
      glUniform2f(screen[i], w, h);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const std::vector<UiVertex>& v = ordered.vertices;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data(),
                 GL_STREAM_DRAW);
    const std::vector<UiRun>& runs = ordered.runs;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const UiRun& run = runs[i];
      const std::size_t end = i + 1 < runs.size() ? runs[i + 1].first : v.size();
      const auto mode = static_cast<Mode>(run.program);
      if (i == 0 || runs[i - 1].program != run.program) {
        // A program's first draw compiles its pixel code: what is drawn before it
        // goes to the rasteriser first and is drawn meanwhile.
        bool& drawn = drawn_with[static_cast<std::size_t>(run.program)];
        if (!drawn && i > 0) glFlush();
        if (!drawn) GlWarmup::shared().wait(warmup_name(run.program));
        drawn = true;
        programs.use(0, static_cast<std::size_t>(mode));
      }
      if (mode == Mode::text) glBindTexture(GL_TEXTURE_2D, run.texture);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first),
                   static_cast<GLsizei>(end - run.first));
    }
  }
  // A flat fill; listed when it hides what is under it.
  void flat_quad(float x0, float y0, float x1, float y1, const glm::vec4& c) {
    push_quad(x0, y0, x1, y1, 0, 0, 0, 0, c, {0, 0, 0, 3.0f});
    if (opaque && c.a * alpha >= 1.0f) opaque->push_back({x0, y0, x1, y1});
  }
  void push_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 const glm::vec4& color, const glm::vec4& p) {
    const glm::vec4 c{color.r, color.g, color.b, color.a * alpha};
    const UiVertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, p.x, p.y, p.z, p.w};
    const UiVertex b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, p.x, p.y, p.z, p.w};
    const UiVertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, p.x, p.y, p.z, p.w};
    const UiVertex e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, p.x, p.y, p.z, p.w};
    frame.vertices.insert(frame.vertices.end(), {a, b, d, a, d, e});
  }

  // ---- shapes -----------------------------------------------------------------
  void rect(const Rect& r, const glm::vec4& c, float radius = 0.0f) {
    if (c.a <= 0.0f || r.w <= 0.0f || r.h <= 0.0f) return;
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    // A small piece (a part of a symbol) joins the shapes around it: a change of
    // shader costs a software rasteriser far more than its few pixels.
    if (r.w * r.h <= kSmallPiece && batch_mode == Mode::shape) {
      const glm::vec4 p{r.w * 0.5f, r.h * 0.5f, std::max(radius, 0.01f), 0.0f};
      push_quad(r.x, r.y, r.x + r.w, r.y + r.h, -r.w * 0.5f, -r.h * 0.5f, r.w * 0.5f, r.h * 0.5f, c,
                p);
      return;
    }
    if (radius < 0.5f) {
      use(Mode::flat);
      flat_quad(r.x, r.y, r.x + r.w, r.y + r.h, c);
      return;
    }
    // Rounded: flat bands for the body, the distance shader only in the corners,
    // which keeps a screen of buttons cheap on a software rasteriser.
    const float x0 = r.x, x1 = r.x + radius, x2 = r.x + r.w - radius, x3 = r.x + r.w;
    const float y0 = r.y, y1 = r.y + radius, y2 = r.y + r.h - radius, y3 = r.y + r.h;
    use(Mode::flat);
    if (x2 > x1) flat_quad(x1, y0, x2, y3, c);
    if (y2 > y1) {
      flat_quad(x0, y1, x1, y2, c);
      flat_quad(x2, y1, x3, y2, c);
    }
    use(Mode::shape);
    const float cx = r.cx(), cy = r.cy();
    const glm::vec4 p{r.w * 0.5f, r.h * 0.5f, radius, 0.0f};
    auto corner = [&](float ax, float ay, float bx, float by) {
      push_quad(ax, ay, bx, by, ax - cx, ay - cy, bx - cx, by - cy, c, p);
    };
    corner(x0, y0, x1, y1);
    corner(x2, y0, x3, y1);
    corner(x0, y2, x1, y3);
    corner(x2, y2, x3, y3);
  }
  void circle(float cx, float cy, float radius, const glm::vec4& c) {
    if (c.a <= 0.0f || radius <= 0.0f) return;
    use(Mode::shape);
    const float e = radius + 1.0f;
    push_quad(cx - e, cy - e, cx + e, cy + e, -e, -e, e, e, c, {radius, radius, radius, 0.0f});
  }
  // A ring of `thickness` around radius; wedge > 0 keeps only the upper wedge
  // where -y > |x| × wedge.
  void ring(float cx, float cy, float radius, float thickness, const glm::vec4& c,
            float wedge = 0.0f) {
    use(Mode::shape);
    const float e = radius + thickness + 1.0f;
    push_quad(cx - e, cy - e, cx + e, cy + e, -e, -e, e, e, c, {radius, thickness, wedge, 2.0f});
  }
  void triangle(glm::vec2 a, glm::vec2 b, glm::vec2 d, const glm::vec4& c) {
    use(Mode::flat);
    const glm::vec4 p{0, 0, 0, 3.0f};
    for (const glm::vec2& v : {a, b, d})
      frame.vertices.push_back({v.x, v.y, 0, 0, c.r, c.g, c.b, c.a * alpha, p.x, p.y, p.z, p.w});
  }

  // ---- text -------------------------------------------------------------------
  void text(const std::string& s, const Rect& box, float px, const glm::vec4& color,
            const std::string& align, bool bold) {
    if (s.empty() || color.a <= 0.0f || box.w <= 0.0f || box.h <= 0.0f) return;
    glyphs.clear();
    const GLuint texture = fonts.layout(s, box, px, align, bold, &glyphs);
    frame.textures = fonts.generation();
    use(Mode::text, texture);
    for (const GlyphQuad& q : glyphs)
      push_quad(q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, color, {0, 0, 0, 1.0f});
  }
};

UiCanvas::UiCanvas() : impl_(std::make_unique<Impl>()) {}
UiCanvas::~UiCanvas() = default;

bool UiCanvas::init(const std::string& font, std::string* error) {
  Impl& m = *impl_;
  if (!m.fonts.load(font, error)) return false;
  if (!build_programs(&m.programs, error)) return false;
  m.layer.init();
  for (GLuint p : m.programs.vertex_programs())
    m.screen.push_back(glGetUniformLocation(p, "u_screen"));
  make_vertex_array(&m.vao, &m.vbo);
  return true;
}

std::vector<GlWarmup::Job> UiCanvas::warmup_jobs() {
  // This file's build stands for the state its draws set.
  const std::string version =
      std::string(__DATE__ " " __TIME__) + kVertexShader + kFlatShader + kShapeShader + kTextShader;
  std::vector<GlWarmup::Job> jobs;
  // In the order a frame first draws them: fills, text, shapes.
  for (int mode : {0, 2, 1}) jobs.push_back({warmup_name(mode), version, [mode] { warm(mode); }});
  return jobs;
}

void UiCanvas::begin(int width, int height, bool keep_picture) {
  impl_->begin(width, height, keep_picture);
}
void UiCanvas::end() {
  impl_->end();
}
void UiCanvas::mark() {
  impl_->mark();
}
void UiCanvas::collect_opaque(std::vector<glm::vec4>* out) {
  impl_->opaque = out;
}
void UiCanvas::clear(int width, int height, const glm::vec4& color) {
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(color.r, color.g, color.b, color.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
void UiCanvas::rect(const ScreenRect& r, const glm::vec4& c, float radius) {
  impl_->alpha = alpha;
  impl_->rect(r, c, radius);
}
void UiCanvas::circle(float cx, float cy, float radius, const glm::vec4& c) {
  impl_->alpha = alpha;
  impl_->circle(cx, cy, radius, c);
}
void UiCanvas::ring(float cx, float cy, float radius, float thickness, const glm::vec4& c,
                    float wedge) {
  impl_->alpha = alpha;
  impl_->ring(cx, cy, radius, thickness, c, wedge);
}
void UiCanvas::triangle(glm::vec2 a, glm::vec2 b, glm::vec2 d, const glm::vec4& c) {
  impl_->alpha = alpha;
  impl_->triangle(a, b, d, c);
}
void UiCanvas::text(const std::string& s, const ScreenRect& box, float px, const glm::vec4& color,
                    const std::string& align, bool bold) {
  impl_->alpha = alpha;
  impl_->text(s, box, px, color, align, bold);
}

}  // namespace engine
