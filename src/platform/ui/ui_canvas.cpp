#include "platform/ui/ui_canvas.h"

#include <epoxy/gl.h>
#include <stb_truetype.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "platform/render/gl_program_family.h"
#include "platform/render/gl_warmup.h"
#include "platform/render/window_space.h"
#include "platform/ui/ui_atlas_cache.h"
#include "platform/ui/ui_layer_cache.h"
#include "platform/ui/ui_run_order.h"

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

// UTF-8 to code points; a broken byte becomes '?'.
std::vector<std::uint32_t> decode_utf8(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back('?');
      ++i;
      continue;
    }
    std::uint32_t cp = extra == 0 ? c : (c & (0x3f >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3f);
    }
    out.push_back(ok ? cp : '?');
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
  }
  return out;
}

// What the atlases hold: Latin-1 and the punctuation game text uses.
const std::pair<int, int> kRanges[] = {{32, 95},    {160, 96},   {0x2013, 2}, {0x2018, 8},
                                       {0x2022, 1}, {0x2026, 1}, {0x2190, 4}};

struct Face {
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  float unit = 0.0f;                                // scale for a 1 px tall font
  float ascent = 0.0f, descent = 0.0f, gap = 0.0f;  // for a 1 px font
  std::string fingerprint;                          // names its cached atlases

  bool load(const std::string& path) {
    // In one read: a font is most of a megabyte, and a start waits for it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0) return false;
    ttf.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(ttf.data()), size)) return false;
    if (ttf.empty() ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
      return false;
    unit = stbtt_ScaleForPixelHeight(&info, 1.0f);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    ascent = static_cast<float>(a) * unit;
    descent = static_cast<float>(d) * unit;
    gap = static_cast<float>(g) * unit;
    fingerprint = font_fingerprint(ttf);
    return true;
  }
  bool has(std::uint32_t cp) const {
    return stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) != 0;
  }
  // Width of a run of code points for a 1 px font.
  float advance(std::uint32_t cp) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &adv, &lsb);
    return static_cast<float>(adv) * unit;
  }
};

struct Atlas {
  GLuint texture = 0;
  int width = 0, height = 0;
  std::vector<std::vector<stbtt_packedchar>> chars;  // per range
  const stbtt_packedchar* find(std::uint32_t cp, int* range, int* index) const {
    for (std::size_t r = 0; r < std::size(kRanges); ++r) {
      const auto first = static_cast<std::uint32_t>(kRanges[r].first);
      if (cp >= first && cp < first + static_cast<std::uint32_t>(kRanges[r].second)) {
        *range = static_cast<int>(r);
        *index = static_cast<int>(cp - first);
        return &chars[r][cp - first];
      }
    }
    return nullptr;
  }
};

struct Line {
  std::vector<std::uint32_t> text;
  float width = 0.0f;  // for a 1 px font
};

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

// A glyph atlas into the bound texture.
void upload_atlas(int width, int height, const void* pixels) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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
  upload_atlas(4, 4, glyph);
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
  Face regular, bold;
  bool have_bold = false;
  std::map<std::pair<bool, int>, Atlas> atlases;
  // The frame's drawing, batched in runs and drawn at its end (or shown from the
  // picture of it when it repeats the last frame).
  UiFrame frame;
  UiFrame ordered;  // the frame as drawn: its runs joined (ui_run_order.h)
  UiLayerCache layer;
  bool keep_picture = false;        // this frame may be shown from (and kept as) a picture
  std::uint64_t textures_made = 0;  // counts the times the atlases were let go
  std::vector<GLuint> retired;      // atlases let go, deleted once the frame is drawn
  enum class Mode { flat = kUiFlatProgram, shape, text };
  std::array<bool, 3> drawn_with{};  // by Mode: drawn with yet
  Mode batch_mode = Mode::flat;
  GLuint batch_texture = 0;
  float alpha = 1.0f;
  std::vector<glm::vec4>* opaque = nullptr;  // where flat opaque fills are listed, if anywhere

  ~Impl() {
    for (auto& [key, a] : atlases) glDeleteTextures(1, &a.texture);
    delete_retired();
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
  }

  // ---- a frame of drawing --------------------------------------------------------
  void begin(int width, int height, bool cached) {
    keep_picture = cached;
    frame.width = width;
    frame.height = height;
    frame.textures = textures_made;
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
    delete_retired();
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
  void delete_retired() {
    if (!retired.empty()) glDeleteTextures(static_cast<GLsizei>(retired.size()), retired.data());
    retired.clear();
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
  Face& face(bool b) { return b && have_bold ? bold : regular; }

  // The glyphs of kRanges at `px`, in the smallest atlas of the width for their
  // size that holds them all (width 0: none did).
  static AtlasImage pack_atlas(const Face& f, int px, int over) {
    AtlasImage image;
    const int width = px * over <= 40 ? 512 : (px * over <= 90 ? 1024 : 2048);
    for (int height = width / 2;; height *= 2) {
      std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
      stbtt_pack_context ctx;
      if (!stbtt_PackBegin(&ctx, pixels.data(), width, height, 0, 1, nullptr)) break;
      stbtt_PackSetOversampling(&ctx, static_cast<unsigned>(over), static_cast<unsigned>(over));
      std::vector<std::vector<stbtt_packedchar>> chars(std::size(kRanges));
      std::vector<stbtt_pack_range> ranges;
      for (std::size_t r = 0; r < std::size(kRanges); ++r) {
        chars[r].resize(static_cast<std::size_t>(kRanges[r].second));
        stbtt_pack_range pr{};
        pr.font_size = static_cast<float>(px);
        pr.first_unicode_codepoint_in_range = kRanges[r].first;
        pr.num_chars = kRanges[r].second;
        pr.chardata_for_range = chars[r].data();
        ranges.push_back(pr);
      }
      const int ok = stbtt_PackFontRanges(&ctx, f.ttf.data(), 0, ranges.data(),
                                          static_cast<int>(ranges.size()));
      stbtt_PackEnd(&ctx);
      if (ok || height >= 4096) {
        image.width = width;
        image.height = height;
        for (const auto& range : chars)
          image.chars.insert(image.chars.end(), range.begin(), range.end());
        image.pixels = std::move(pixels);
        break;
      }
    }
    return image;
  }

  Atlas& atlas(bool b, int px) {
    auto key = std::make_pair(b && have_bold, px);
    auto it = atlases.find(key);
    if (it != atlases.end()) return it->second;
    if (atlases.size() > 32) {
      // Many window sizes: start over rather than grow without end. What is batched
      // names these textures, so they go once it is drawn; the picture kept of an
      // earlier frame no longer stands for this one.
      for (auto& [k, a] : atlases) retired.push_back(a.texture);
      atlases.clear();
      frame.textures = ++textures_made;
    }
    Face& f = face(b);
    const int over = px < 28 ? 2 : 1;
    std::size_t glyphs = 0;
    for (const auto& [first, count] : kRanges) glyphs += static_cast<std::size_t>(count);
    const std::string cached = atlas_cache_name(f.fingerprint, px, over);
    AtlasImage image;
    if (!read_atlas(cached, glyphs, &image)) {
      image = pack_atlas(f, px, over);
      if (image.width > 0) write_atlas(cached, image);
    }
    image.chars.resize(glyphs);  // none packed (no memory): blank glyphs
    Atlas a;
    a.width = image.width;
    a.height = image.height;
    std::size_t next = 0;
    for (const auto& [first, count] : kRanges) {
      const auto n = static_cast<std::size_t>(count);
      const auto from = image.chars.begin() + static_cast<std::ptrdiff_t>(next);
      a.chars.emplace_back(from, from + static_cast<std::ptrdiff_t>(n));
      next += n;
    }
    glGenTextures(1, &a.texture);
    glBindTexture(GL_TEXTURE_2D, a.texture);
    upload_atlas(a.width, a.height, image.pixels.data());
    return atlases.emplace(key, std::move(a)).first->second;
  }

  // A code point the face can draw, else '?'.
  std::uint32_t drawable(const Face& f, std::uint32_t cp) const {
    if (cp == '\t') return ' ';
    for (const auto& [first, count] : kRanges)
      if (cp >= static_cast<std::uint32_t>(first) &&
          cp < static_cast<std::uint32_t>(first + count) && f.has(cp))
        return cp;
    return '?';
  }

  // Word-wraps for a 1 px font at `max_width` (also in 1 px units).
  std::vector<Line> wrap(const Face& f, const std::vector<std::uint32_t>& text, float max_width) {
    std::vector<Line> lines(1);
    std::vector<std::uint32_t> word;
    float word_w = 0.0f;
    const float space = f.advance(' ');
    auto place_word = [&]() {
      if (word.empty()) return;
      Line& l = lines.back();
      if (!l.text.empty() && l.width + space + word_w > max_width) lines.emplace_back();
      Line& cur = lines.back();
      if (!cur.text.empty()) {
        cur.text.push_back(' ');
        cur.width += space;
      }
      cur.text.insert(cur.text.end(), word.begin(), word.end());
      cur.width += word_w;
      word.clear();
      word_w = 0.0f;
    };
    for (std::uint32_t cp : text) {
      if (cp == '\n') {
        place_word();
        lines.emplace_back();
      } else if (cp == ' ') {
        place_word();
      } else {
        const std::uint32_t d = drawable(f, cp);
        word.push_back(d);
        word_w += f.advance(d);
      }
    }
    place_word();
    return lines;
  }

  // Text inside a box: wrapped to its width, centred vertically, made smaller when
  // it would not fit (down to a third of its size) rather than spill out.
  void text(const std::string& s, const Rect& box, float px, const glm::vec4& color,
            const std::string& align, bool use_bold) {
    if (s.empty() || color.a <= 0.0f || box.w <= 0.0f || box.h <= 0.0f) return;
    Face& f = face(use_bold);
    const auto cps = decode_utf8(s);
    const float line_unit = f.ascent - f.descent + f.gap;
    std::vector<Line> lines;
    const float min_px = std::max(6.0f, px / 3.0f);
    // A short label a little too wide reads better a bit smaller on one line than
    // broken in two ("Level 10").
    const std::vector<Line> one = wrap(f, cps, 1e9f);
    if (one.size() == 1 && one[0].width * px > box.w && one[0].width > 0.0f) {
      const float shrunk = box.w / one[0].width;
      if (shrunk >= px * 0.75f && (f.ascent - f.descent + f.gap) * shrunk <= box.h) px = shrunk;
    }
    for (;;) {
      lines = wrap(f, cps, box.w / px);
      float widest = 0.0f;
      for (auto& l : lines) widest = std::max(widest, l.width);
      const bool fits = widest * px <= box.w + 0.5f &&
                        static_cast<float>(lines.size()) * line_unit * px <= box.h + 0.5f;
      if (fits || px <= min_px) break;
      px = std::max(min_px, px * 0.92f);
    }
    const int ipx = std::max(1, static_cast<int>(std::lround(px)));
    const float fpx = static_cast<float>(ipx);
    Atlas& a = atlas(use_bold, ipx);
    use(Mode::text, a.texture);
    const float line_h = line_unit * fpx;
    const float block = static_cast<float>(lines.size()) * line_h - f.gap * fpx;
    float baseline = box.y + (box.h - block) * 0.5f + f.ascent * fpx;
    for (const Line& l : lines) {
      const float w = l.width * fpx;
      float x = align == "left"    ? box.x
                : align == "right" ? box.x + box.w - w
                                   : box.cx() - w * 0.5f;
      x = std::round(x);
      float y = std::round(baseline);
      for (std::uint32_t cp : l.text) {
        int range = 0, index = 0;
        const stbtt_packedchar* pc = a.find(cp, &range, &index);
        if (!pc) continue;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(a.chars[static_cast<std::size_t>(range)].data(), a.width, a.height,
                            index, &x, &y, &q, 0);
        if (cp != ' ')
          push_quad(q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, color, {0, 0, 0, 1.0f});
      }
      baseline += line_h;
    }
  }
};

UiCanvas::UiCanvas() : impl_(std::make_unique<Impl>()) {}
UiCanvas::~UiCanvas() = default;

bool UiCanvas::init(const std::string& font, std::string* error) {
  Impl& m = *impl_;
  if (!m.regular.load(font)) {
    if (error) *error = "cannot load the font " + font;
    return false;
  }
  std::string bold_path = font;
  if (auto dot = bold_path.rfind(".ttf"); dot != std::string::npos) {
    bold_path.insert(dot, "-Bold");
    m.have_bold = m.bold.load(bold_path);
  }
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
