#include "platform/ui/ui_renderer.h"

#include <epoxy/gl.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/render/gl_program.h"
#include "platform/services/ads.h"
#include "platform/ui/goal_arrow.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"

namespace engine {

namespace {

constexpr double kInterstitialMax = 5.0;    // seconds the house interstitial stays at most
constexpr double kInterstitialGrace = 1.0;  // before this, only the × closes it

const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_params;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_params = a_params;
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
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
const char* kFlatShader = R"(#version 300 es
precision mediump float;
in vec4 v_color;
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

struct UiVertex {
  float x, y, u, v;
  float r, g, b, a;
  float p0, p1, p2, p3;
};

using Rect = ScreenRect;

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

  bool load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (ttf.empty() ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
      return false;
    unit = stbtt_ScaleForPixelHeight(&info, 1.0f);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    ascent = static_cast<float>(a) * unit;
    descent = static_cast<float>(d) * unit;
    gap = static_cast<float>(g) * unit;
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

float luminance(const glm::vec4& c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

glm::vec4 shade(const glm::vec4& c, float k) {
  return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f),
          std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}

glm::vec4 lighten(const glm::vec4& c, float t) {
  return {c.r + (1.0f - c.r) * t, c.g + (1.0f - c.g) * t, c.b + (1.0f - c.b) * t, c.a};
}

}  // namespace

struct UiRenderer::Impl {
  GLuint flat_program = 0, shape_program = 0, text_program = 0, vao = 0, vbo = 0;
  GLint flat_screen = -1, shape_screen = -1, text_screen = -1, text_font = -1;
  Face regular, bold;
  bool have_bold = false;
  std::map<std::pair<bool, int>, Atlas> atlases;
  std::vector<UiVertex> batch;
  enum class Mode { flat, shape, text };
  Mode batch_mode = Mode::flat;
  GLuint batch_texture = 0;
  Layout mapping;
  std::vector<PlacedWidget> placed;
  float alpha = 1.0f;  // the fade of the widget being drawn

  // Pointer, for hover and pressed looks.
  int pointer_x = -1, pointer_y = -1;
  bool pointer_down = false;

  // House ads.
  int interstitials_seen = 0;
  bool interstitial = false;
  double interstitial_since = 0.0, now = 0.0;
  bool banner_tl = false, banner_tr = false, banner_bl = false;

  ~Impl() {
    for (auto& [key, a] : atlases) glDeleteTextures(1, &a.texture);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (shape_program) glDeleteProgram(shape_program);
    if (flat_program) glDeleteProgram(flat_program);
    if (text_program) glDeleteProgram(text_program);
  }

  // ---- a frame of drawing --------------------------------------------------------
  void begin(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(text_program);
    glUniform2f(text_screen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(text_font, 0);
    glUseProgram(flat_program);
    glUniform2f(flat_screen, static_cast<float>(width), static_cast<float>(height));
    glUseProgram(shape_program);
    glUniform2f(shape_screen, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
  }
  void end() {
    flush();
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
  }

  // ---- batching ---------------------------------------------------------------
  void use(Mode mode, GLuint texture = 0) {
    if (mode != batch_mode || texture != batch_texture) {
      flush();
      batch_mode = mode;
      batch_texture = texture;
    }
  }
  void flush() {
    if (batch.empty()) return;
    glUseProgram(batch_mode == Mode::text    ? text_program
                 : batch_mode == Mode::shape ? shape_program
                                             : flat_program);
    if (batch_mode == Mode::text) glBindTexture(GL_TEXTURE_2D, batch_texture);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(UiVertex)),
                 batch.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch.size()));
    batch.clear();
  }
  void push_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 const glm::vec4& color, const glm::vec4& p) {
    const glm::vec4 c{color.r, color.g, color.b, color.a * alpha};
    const UiVertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, p.x, p.y, p.z, p.w};
    const UiVertex b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, p.x, p.y, p.z, p.w};
    const UiVertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, p.x, p.y, p.z, p.w};
    const UiVertex e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, p.x, p.y, p.z, p.w};
    batch.insert(batch.end(), {a, b, d, a, d, e});
  }

  // ---- shapes -----------------------------------------------------------------
  void rect(const Rect& r, const glm::vec4& c, float radius = 0.0f) {
    if (c.a <= 0.0f || r.w <= 0.0f || r.h <= 0.0f) return;
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    if (radius < 0.5f) {
      use(Mode::flat);
      push_quad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 0, 0, c, {0, 0, 0, 3.0f});
      return;
    }
    // Rounded: flat bands for the body, the distance shader only in the corners,
    // which keeps a screen of buttons cheap on a software rasteriser.
    const float x0 = r.x, x1 = r.x + radius, x2 = r.x + r.w - radius, x3 = r.x + r.w;
    const float y0 = r.y, y1 = r.y + radius, y2 = r.y + r.h - radius, y3 = r.y + r.h;
    use(Mode::flat);
    const glm::vec4 flat{0, 0, 0, 3.0f};
    if (x2 > x1) push_quad(x1, y0, x2, y3, 0, 0, 0, 0, c, flat);
    if (y2 > y1) {
      push_quad(x0, y1, x1, y2, 0, 0, 0, 0, c, flat);
      push_quad(x2, y1, x3, y2, 0, 0, 0, 0, c, flat);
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
      batch.push_back({v.x, v.y, 0, 0, c.r, c.g, c.b, c.a * alpha, p.x, p.y, p.z, p.w});
  }

  // ---- text -------------------------------------------------------------------
  Face& face(bool b) { return b && have_bold ? bold : regular; }

  Atlas& atlas(bool b, int px) {
    auto key = std::make_pair(b && have_bold, px);
    auto it = atlases.find(key);
    if (it != atlases.end()) return it->second;
    if (atlases.size() > 32) {  // many window sizes: start over rather than grow without end
      flush();
      for (auto& [k, a] : atlases) glDeleteTextures(1, &a.texture);
      atlases.clear();
    }
    Face& f = face(b);
    Atlas a;
    const int over = px < 28 ? 2 : 1;
    a.width = px * over <= 40 ? 512 : (px * over <= 90 ? 1024 : 2048);
    for (a.height = a.width / 2;; a.height *= 2) {
      std::vector<unsigned char> pixels(static_cast<std::size_t>(a.width) * a.height);
      stbtt_pack_context ctx;
      if (!stbtt_PackBegin(&ctx, pixels.data(), a.width, a.height, 0, 1, nullptr)) break;
      stbtt_PackSetOversampling(&ctx, static_cast<unsigned>(over), static_cast<unsigned>(over));
      a.chars.assign(std::size(kRanges), {});
      std::vector<stbtt_pack_range> ranges;
      for (std::size_t r = 0; r < std::size(kRanges); ++r) {
        a.chars[r].resize(static_cast<std::size_t>(kRanges[r].second));
        stbtt_pack_range pr{};
        pr.font_size = static_cast<float>(px);
        pr.first_unicode_codepoint_in_range = kRanges[r].first;
        pr.num_chars = kRanges[r].second;
        pr.chardata_for_range = a.chars[r].data();
        ranges.push_back(pr);
      }
      const int ok = stbtt_PackFontRanges(&ctx, f.ttf.data(), 0, ranges.data(),
                                          static_cast<int>(ranges.size()));
      stbtt_PackEnd(&ctx);
      if (ok || a.height >= 4096) {
        flush();
        glGenTextures(1, &a.texture);
        glBindTexture(GL_TEXTURE_2D, a.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width, a.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        break;
      }
    }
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

  // ---- icons ------------------------------------------------------------------
  void icon(const std::string& name, const Rect& r, const glm::vec4& c) {
    const float s = std::min(r.w, r.h) * 0.62f;  // the symbol's box
    const float cx = r.cx(), cy = r.cy();
    const float u = s / 10.0f;  // one tenth of the symbol
    if (name == "lock") {
      // Padlock: a shackle (the upper half of a ring) over a body with a keyhole.
      const float bw = 6.4f * u, bh = 4.8f * u;
      const float top = cy - 0.4f * u;
      ring(cx, top, 2.2f * u, 1.1f * u, c, 0.0f);
      rect({cx - 2.75f * u, top, 1.1f * u, 1.2f * u}, c);
      rect({cx + 1.65f * u, top, 1.1f * u, 1.2f * u}, c);
      rect({cx - bw * 0.5f, top + 0.8f * u, bw, bh}, c, 0.7f * u);
      const glm::vec4 hole(0.05f, 0.07f, 0.1f, c.a);
      circle(cx, top + 2.7f * u, 0.7f * u, hole);
      rect({cx - 0.3f * u, top + 2.9f * u, 0.6f * u, 1.6f * u}, hole);
      return;
    }
    if (name.rfind("arrow-", 0) == 0) {
      const std::string dir = name.substr(6);
      // Drawn pointing right, then turned.
      auto turn = [&](float x, float y) -> glm::vec2 {
        if (dir == "left") return {cx - x, cy + y};
        if (dir == "up") return {cx + y, cy - x};
        if (dir == "down") return {cx + y, cy + x};
        return {cx + x, cy + y};
      };
      triangle(turn(4.5f * u, 0), turn(0.2f * u, -4.0f * u), turn(0.2f * u, 4.0f * u), c);
      const glm::vec2 a = turn(-4.2f * u, -1.3f * u), b = turn(0.4f * u, 1.3f * u);
      rect({std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)}, c);
      return;
    }
    if (name == "check") {
      // A tick: a short stroke down to the right, a long one up.
      const glm::vec2 a{cx - 4.0f * u, cy + 0.2f * u}, b{cx - 1.2f * u, cy + 3.2f * u},
          d{cx + 4.4f * u, cy - 3.6f * u};
      auto stroke = [&](glm::vec2 p, glm::vec2 q) {
        const glm::vec2 n = glm::normalize(glm::vec2(q.y - p.y, p.x - q.x)) * (0.9f * u);
        triangle(p - n, p + n, q + n, c);
        triangle(p - n, q + n, q - n, c);
      };
      stroke(a, b);
      stroke(b, d);
      circle(b.x, b.y, 0.9f * u, c);
      return;
    }
    if (name == "pause") {
      rect({cx - 3.2f * u, cy - 4 * u, 2.2f * u, 8 * u}, c, 0.4f * u);
      rect({cx + 1.0f * u, cy - 4 * u, 2.2f * u, 8 * u}, c, 0.4f * u);
      return;
    }
    if (name == "heart") {
      circle(cx - 2.1f * u, cy - 1.4f * u, 2.5f * u, c);
      circle(cx + 2.1f * u, cy - 1.4f * u, 2.5f * u, c);
      triangle({cx - 4.45f * u, cy - 0.6f * u}, {cx + 4.45f * u, cy - 0.6f * u},
               {cx, cy + 4.4f * u}, c);
      return;
    }
    if (name == "hand") {
      // A pointing hand: palm, raised index finger, folded fingers.
      rect({cx - 2.6f * u, cy - 0.5f * u, 5.6f * u, 5.0f * u}, c, 1.4f * u);
      rect({cx - 2.6f * u, cy - 4.8f * u, 1.8f * u, 6.0f * u}, c, 0.9f * u);
      for (int k = 0; k < 3; ++k)
        rect({cx - 0.6f * u + static_cast<float>(k) * 1.7f * u, cy - 1.6f * u, 1.6f * u, 2.6f * u},
             c, 0.8f * u);
      rect({cx - 4.2f * u, cy + 0.2f * u, 2.2f * u, 1.6f * u}, c, 0.8f * u);  // thumb
      return;
    }
    if (name == "badge") {
      triangle({cx - 2.4f * u, cy + 1.0f * u}, {cx - 0.4f * u, cy + 1.0f * u},
               {cx - 2.8f * u, cy + 5.0f * u}, c);
      triangle({cx + 0.4f * u, cy + 1.0f * u}, {cx + 2.4f * u, cy + 1.0f * u},
               {cx + 2.8f * u, cy + 5.0f * u}, c);
      circle(cx, cy - 1.2f * u, 3.6f * u, c);
      circle(cx, cy - 1.2f * u, 2.2f * u, shade(c, 0.75f));
      return;
    }
    if (name == "no-connection") {
      // Wi-Fi arcs with a slash through them.
      for (int k = 0; k < 3; ++k)
        ring(cx, cy + 3.5f * u, (2.4f + 2.3f * static_cast<float>(k)) * u, 1.0f * u, c, 0.9f);
      circle(cx, cy + 3.3f * u, 0.9f * u, c);
      const glm::vec2 a{cx - 4.6f * u, cy - 4.2f * u}, b{cx + 4.6f * u, cy + 4.8f * u};
      const glm::vec2 n = glm::normalize(glm::vec2(b.y - a.y, a.x - b.x)) * (0.6f * u);
      triangle(a - n, a + n, b + n, glm::vec4(0.85f, 0.2f, 0.2f, c.a));
      triangle(a - n, b + n, b - n, glm::vec4(0.85f, 0.2f, 0.2f, c.a));
      return;
    }
    rect({cx - s * 0.5f, cy - s * 0.5f, s, s}, c, u);  // unknown symbol: a plain mark
  }

  // ---- widgets ----------------------------------------------------------------
  void place(Scene& scene, int width, int height) {
    mapping = Layout(width, height);
    place_widgets(scene, mapping, scene_now(scene), &placed);
  }
  static double scene_now(Scene& scene);

  void draw_button(Button& b, const Rect& r, Button* hovered) {
    glm::vec4 fill = b.color.a > 0.0f ? b.color : glm::vec4(0.23f, 0.35f, 0.47f, 1.0f);
    if (&b == hovered) fill = pointer_down ? shade(fill, 0.82f) : lighten(fill, 0.12f);
    const float radius = std::min(r.w, r.h) * 0.16f;
    const float drop = std::max(1.0f, 4.0f * mapping.scale());
    rect({r.x, r.y + drop, r.w, r.h}, glm::vec4(0, 0, 0, 0.30f * fill.a), radius);
    rect(r, fill, radius);
    // A lighter top edge reads as a raised key.
    rect({r.x + radius * 0.5f, r.y + 1.0f, r.w - radius, std::max(1.0f, 2.0f * mapping.scale())},
         glm::vec4(1, 1, 1, 0.18f * fill.a), 1.0f);
    const glm::vec4 ink = luminance(fill) > 0.7f && fill.a > 0.5f ? glm::vec4(0.08f, 0.08f, 0.1f, 1)
                                                                  : glm::vec4(1.0f);
    const float pad = std::max(2.0f, std::min(r.w, r.h) * 0.10f);
    const float px = std::clamp(r.h * 0.36f, 10.0f * mapping.scale(), 40.0f * mapping.scale());
    text(b.label, {r.x + pad, r.y + pad * 0.5f, r.w - pad * 2.0f, r.h - pad}, px, ink, "center",
         true);
  }

  // An arrow of `length` turned `angle` radians clockwise from pointing up.
  void pointer(glm::vec2 c, float length, float angle, const glm::vec4& color) {
    const glm::vec2 up{std::sin(angle), -std::cos(angle)}, side{-up.y, up.x};
    const float l = length * 0.5f;
    const glm::vec2 tip = c + up * l, base = c - up * (l * 0.1f);
    triangle(tip, base + side * (l * 0.62f), base - side * (l * 0.62f), color);
    const glm::vec2 s0 = base + side * (l * 0.22f), s1 = base - side * (l * 0.22f);
    const glm::vec2 tail = c - up * l;
    triangle(s0, s1, s1 + (tail - base), color);
    triangle(s0, s1 + (tail - base), s0 + (tail - base), color);
  }

  void draw_goal_arrow(GoalArrow& g, const Rect& r) {
    const GoalArrow::View v = g.view(mapping.width(), mapping.height());
    if (!v.target) return;
    const float k = mapping.scale();
    const glm::vec4 ink = g.arrow_color, dark(0.05f, 0.06f, 0.08f, 0.85f);
    const float size = std::min(r.w, r.h);
    circle(r.cx(), r.cy(), size * 0.5f, g.color);
    pointer({r.cx(), r.cy()}, size * 0.86f, v.bearing, dark);
    pointer({r.cx(), r.cy()}, size * 0.72f, v.bearing, ink);
    const int metres = static_cast<int>(std::lround(v.distance));
    text(std::to_string(metres) + " m", {r.x - r.w, r.y + r.h, r.w * 3.0f, 30.0f * k}, 24.0f * k,
         glm::vec4(1.0f), "center", true);
    if (v.on_screen) {
      // A chevron over the goal itself, bobbing so it reads as a marker, not scenery.
      const float bob = static_cast<float>(std::sin(now * 4.0)) * 6.0f * k;
      const glm::vec2 at{v.screen.x, v.screen.y + bob};
      const float w = 26.0f * k, h = 30.0f * k;
      triangle({at.x - w - 3 * k, at.y - h - 3 * k}, {at.x + w + 3 * k, at.y - h - 3 * k},
               {at.x, at.y + 4 * k}, dark);
      triangle({at.x - w, at.y - h}, {at.x + w, at.y - h}, {at.x, at.y}, ink);
    }
  }

  void draw_widget(const PlacedWidget& p, Button* hovered) {
    Widget& w = *p.widget;
    const Rect& r = p.rect;
    if (auto* g = dynamic_cast<GoalArrow*>(&w)) {
      draw_goal_arrow(*g, r);
    } else if (auto* mark = dynamic_cast<ProgressMark*>(&w)) {
      if (!mark->shown()) return;
      rect(r, w.color, std::min(r.w, r.h) * 0.5f);
      icon(mark->icon, r, mark->ink);
    } else if (auto* b = dynamic_cast<Button*>(&w)) {
      draw_button(*b, r, hovered);
    } else if (auto* t = dynamic_cast<Text*>(&w)) {
      rect(r, w.color);  // square, so captions laid side by side read as one bar
      const float pad = t->align == "center" ? 0.0f : 8.0f * mapping.scale();
      text(t->text, {r.x + pad, r.y, r.w - pad * 2.0f, r.h}, t->font_size * mapping.scale(),
           t->text_color, t->align, false);
    } else if (auto* im = dynamic_cast<Image*>(&w)) {
      rect(r, w.color, std::min(r.w, r.h) * 0.14f);
      const bool light_fill = w.color.a > 0.5f && luminance(w.color) > 0.6f;
      const glm::vec4 ink = light_fill ? glm::vec4(0.12f, 0.12f, 0.14f, 0.95f)
                                       : glm::vec4(0.96f, 0.96f, 0.96f, 0.92f);
      // A wide plate (a caption's backing) carries its symbol at the left end.
      Rect spot = r;
      if (r.w > r.h * 1.6f) spot.w = r.h;
      if (!im->caption.empty()) {
        // The symbol moves up and the caption takes the lower third.
        spot.h = r.h * 0.68f;
        text(im->caption, {r.x, r.y + r.h * 0.62f, r.w, r.h * 0.34f}, r.h * 0.26f,
             glm::vec4(ink.r, ink.g, ink.b, ink.a * 0.8f), "center", true);
      }
      if (!im->icon.empty()) icon(im->icon, spot, ink);
    } else {
      rect(r, w.color);
    }
  }

  // ---- house ads --------------------------------------------------------------
  // Banner slots sit in the window's corners, sized like the canvas.
  Rect banner_rect(int slot) const {
    const float k = mapping.scale(), w = static_cast<float>(mapping.width()),
                h = static_cast<float>(mapping.height());
    if (slot == 0) return {0.0f, 0.0f, 320.0f * k, 50.0f * k};
    if (slot == 1) return {w - 320.0f * k, 0.0f, 320.0f * k, 50.0f * k};
    return {0.0f, h - 250.0f * k, 300.0f * k, 250.0f * k};
  }
  Rect close_rect() const {
    const float s = 56.0f * mapping.scale();
    return {static_cast<float>(mapping.width()) - s - 16.0f * mapping.scale(),
            16.0f * mapping.scale(), s, s};
  }

  void draw_banner(const Rect& r) {
    const float k = mapping.scale();
    rect(r, glm::vec4(0.07f, 0.09f, 0.13f, 0.96f));
    rect({r.x, r.y + r.h - 2.0f * k, r.w, 2.0f * k}, glm::vec4(1.0f, 0.82f, 0.25f, 1.0f));
    rect({r.x + 6 * k, r.y + 6 * k, 26 * k, 16 * k}, glm::vec4(1.0f, 0.82f, 0.25f, 1.0f), 3 * k);
    text("AD", {r.x + 6 * k, r.y + 6 * k, 26 * k, 16 * k}, 12 * k,
         glm::vec4(0.07f, 0.09f, 0.13f, 1), "center", true);
    text("Kerbside \xe2\x80\x94 more games", {r.x + 38 * k, r.y, r.w - 44 * k, r.h}, 22 * k,
         glm::vec4(1.0f), "center", true);
  }

  void draw_rectangle_ad(const Rect& r) {
    const float k = mapping.scale();
    rect(r, glm::vec4(0.07f, 0.09f, 0.13f, 0.96f));
    rect({r.x, r.y, r.w, 4 * k}, glm::vec4(1.0f, 0.82f, 0.25f, 1.0f));
    text("AD", {r.x + 8 * k, r.y + 10 * k, 30 * k, 18 * k}, 13 * k,
         glm::vec4(1.0f, 0.82f, 0.25f, 1), "left", true);
    text("KERBSIDE", {r.x, r.y + 40 * k, r.w, 50 * k}, 38 * k, glm::vec4(1.0f, 0.82f, 0.25f, 1),
         "center", true);
    text("More games from the Kerbside garage", {r.x + 20 * k, r.y + 95 * k, r.w - 40 * k, 60 * k},
         20 * k, glm::vec4(0.85f, 0.9f, 0.95f, 1), "center", false);
    const Rect cta{r.x + 60 * k, r.y + 170 * k, r.w - 120 * k, 48 * k};
    rect(cta, glm::vec4(0.18f, 0.62f, 0.36f, 1), 10 * k);
    text("Play free", cta, 22 * k, glm::vec4(1.0f), "center", true);
  }

  void draw_interstitial() {
    const float k = mapping.scale();
    const Rect all{0, 0, static_cast<float>(mapping.width()), static_cast<float>(mapping.height())};
    rect(all, glm::vec4(0.03f, 0.04f, 0.06f, 1.0f));
    const Rect card = mapping.map({240, 130, 800, 460});
    rect(card, glm::vec4(0.10f, 0.14f, 0.21f, 1.0f), 24 * k);
    text("KERBSIDE", {card.x, card.y + 50 * k, card.w, 110 * k}, 96 * k,
         glm::vec4(1.0f, 0.82f, 0.25f, 1), "center", true);
    text("More games from the Kerbside garage", {card.x, card.y + 180 * k, card.w, 50 * k}, 34 * k,
         glm::vec4(0.9f, 0.93f, 0.97f, 1), "center", false);
    const Rect cta{card.cx() - 170 * k, card.y + 290 * k, 340 * k, 90 * k};
    rect(cta, glm::vec4(0.18f, 0.62f, 0.36f, 1), 18 * k);
    text("Play free", cta, 38 * k, glm::vec4(1.0f), "center", true);
    text("Advertisement", mapping.map({240, 610, 800, 40}), 22 * k, glm::vec4(0.6f, 0.65f, 0.7f, 1),
         "center", false);
    const Rect x = close_rect();
    circle(x.cx(), x.cy(), x.w * 0.5f, glm::vec4(1, 1, 1, 0.16f));
    text("\xc3\x97", x, x.h * 0.8f, glm::vec4(1.0f), "center", false);
  }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}
UiRenderer::~UiRenderer() = default;

bool UiRenderer::init(const std::string& font, std::string* error) {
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
  m.shape_program = gl_build_program(kVertexShader, kShapeShader, error);
  if (!m.shape_program) return false;
  m.text_program = gl_build_program(kVertexShader, kTextShader, error);
  if (!m.text_program) return false;
  m.flat_program = gl_build_program(kVertexShader, kFlatShader, error);
  if (!m.flat_program) return false;
  m.flat_screen = glGetUniformLocation(m.flat_program, "u_screen");
  m.shape_screen = glGetUniformLocation(m.shape_program, "u_screen");
  m.text_screen = glGetUniformLocation(m.text_program, "u_screen");
  m.text_font = glGetUniformLocation(m.text_program, "u_font");
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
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
  return true;
}

void UiRenderer::draw(Scene& scene, const Ads& ads, int width, int height, double real_seconds) {
  Impl& m = *impl_;
  m.mapping = Layout(width, height);
  m.now = real_seconds;
  if (ads.interstitials() > m.interstitials_seen) {
    m.interstitials_seen = ads.interstitials();
    m.interstitial = true;
    m.interstitial_since = real_seconds;
  }
  if (m.interstitial && real_seconds - m.interstitial_since >= kInterstitialMax)
    m.interstitial = false;
  m.banner_tl = ads.top_left_shown();
  m.banner_tr = ads.top_right_shown();
  m.banner_bl = ads.bottom_left_shown();

  m.begin(width, height);

  m.place(scene, width, height);
  Button* hovered = nullptr;
  if (!m.interstitial && m.pointer_x >= 0)
    hovered = dynamic_cast<Button*>(engine::widget_at(
        m.placed, static_cast<float>(m.pointer_x) + 0.5f, static_cast<float>(m.pointer_y) + 0.5f));
  // Nothing under an opaque full-window screen shows: start drawing at the last one.
  if (!m.interstitial) {
    const std::size_t from = last_cover(m.placed, m.mapping).value_or(0);
    for (std::size_t i = from; i < m.placed.size(); ++i) {
      const PlacedWidget& p = m.placed[i];
      if (p.opacity <= 0.0f) continue;
      m.alpha = p.opacity;
      m.draw_widget(p, hovered);
    }
    m.alpha = 1.0f;
  }
  if (m.interstitial) {
    m.draw_interstitial();  // it covers everything, banners too
  } else {
    if (m.banner_tl) m.draw_banner(m.banner_rect(0));
    if (m.banner_tr) m.draw_banner(m.banner_rect(1));
    if (m.banner_bl) m.draw_rectangle_ad(m.banner_rect(2));
  }
  m.end();
}

void UiRenderer::draw_notice(const std::string& text, int width, int height) {
  Impl& m = *impl_;
  m.mapping = Layout(width, height);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(0.03f, 0.04f, 0.06f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m.begin(width, height);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  m.text(text, {0.08f * w, 0.0f, 0.84f * w, h}, std::clamp(w * 0.05f, 16.0f, 48.0f),
         glm::vec4(1.0f), "center", true);
  m.end();
}

void UiRenderer::set_pointer(int x, int y, bool down) {
  impl_->pointer_x = x;
  impl_->pointer_y = y;
  impl_->pointer_down = down;
}

Widget* UiRenderer::widget_at(Scene& scene, int x, int y, int width, int height) {
  impl_->place(scene, width, height);
  return engine::widget_at(impl_->placed, static_cast<float>(x) + 0.5f,
                           static_cast<float>(y) + 0.5f);
}

Button* UiRenderer::button_at(Scene& scene, int x, int y, int width, int height) {
  return dynamic_cast<Button*>(widget_at(scene, x, y, width, height));
}

Button* UiRenderer::button_for_key(Scene& scene, const std::string& key) {
  Impl& m = *impl_;
  m.place(scene, m.mapping.width(), m.mapping.height());
  return engine::button_for_key(m.placed, key);
}

bool UiRenderer::ad_click(int x, int y, int width, int height) {
  Impl& m = *impl_;
  m.mapping = Layout(width, height);
  const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
  if (m.interstitial) {
    Rect close = m.close_rect();
    const float grow = close.w * 0.3f;  // a forgiving target
    close = {close.x - grow, close.y - grow, close.w + 2 * grow, close.h + 2 * grow};
    if (close.contains(fx, fy) || m.now - m.interstitial_since >= kInterstitialGrace)
      m.interstitial = false;
    return true;
  }
  return (m.banner_tl && m.banner_rect(0).contains(fx, fy)) ||
         (m.banner_tr && m.banner_rect(1).contains(fx, fy)) ||
         (m.banner_bl && m.banner_rect(2).contains(fx, fy));
}

bool UiRenderer::ad_key(const std::string& key) {
  Impl& m = *impl_;
  if (!m.interstitial) return false;
  if (same_key(key, "Escape") && m.now - m.interstitial_since >= kInterstitialGrace)
    m.interstitial = false;
  return true;
}

bool UiRenderer::interstitial_up() const {
  return impl_->interstitial;
}

bool UiRenderer::hides_view(Scene& scene, int width, int height) {
  Impl& m = *impl_;
  if (m.interstitial) return true;
  m.place(scene, width, height);
  return last_cover(m.placed, m.mapping).has_value();
}

double UiRenderer::Impl::scene_now(Scene& scene) {
  return scene.engine().time().now();
}

}  // namespace engine
