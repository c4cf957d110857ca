/*
 * Turns a string into textured glyph quads: the bytes are decoded, wrapped into lines, refitted at
 * smaller sizes until they suit the box, then placed from an atlas of the final size. Measures are
 * kept for a 1 px font, so trying a size costs a multiplication and only the size settled on needs
 * an atlas. An atlas comes from memory, else from the disk cache, else from packing the font. The
 * order of kRanges ties packing, cached glyph data and lookup together. A font must be loaded
 * before any layout, and textures let go wait until the caller has drawn what names them.
 */
#include "platform/ui/ui_text.h"

#include <epoxy/gl.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "platform/ui/ui_atlas_cache.h"

namespace engine {

namespace {

// UTF-8 to code points; a broken byte becomes '?'.
std::vector<std::uint32_t> decode_utf8(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the string counts as broken, so the loop over continuation
    // bytes never reads past it.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back('?');
      ++i;
      continue;
    }
    // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. E2 80 93 starts
    // as 2, becomes 0x80, then 0x2013.
    std::uint32_t cp = extra == 0 ? c : (c & (0x3f >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3f);
    }
    out.push_back(ok ? cp : '?');
    // After a bad sequence only the lead byte is skipped, so a valid character right behind it is
    // still decoded.
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
  }
  return out;
}

// What the atlases hold: Latin-1 and the punctuation game text uses.
const std::pair<int, int> kRanges[] = {{32, 95},    {160, 96},   {0x2013, 2}, {0x2018, 8},
                                       {0x2022, 1}, {0x2026, 1}, {0x2190, 4}};

// `info` keeps pointers into `ttf`, so the bytes must stay unchanged, at the same place, for as
// long as the face is used.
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
    // The stream was opened at its end, so the position is the file's size; reading has to seek
    // back first.
    const std::streamoff size = in.tellg();
    if (size <= 0) return false;
    ttf.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(ttf.data()), size)) return false;
    if (ttf.empty() ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
      return false;
    // This scale makes ascent minus descent equal 1 px, so each metric below only needs
    // multiplying by the pixel size.
    unit = stbtt_ScaleForPixelHeight(&info, 1.0f);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    ascent = static_cast<float>(a) * unit;
    descent = static_cast<float>(d) * unit;
    gap = static_cast<float>(g) * unit;
    fingerprint = font_fingerprint(ttf);
    return true;
  }
  // Glyph index 0 is the font's "missing glyph", hence the test against it.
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

// `chars` has one list per entry of kRanges, in the same order. 0x2019 is found as range 3, index
// 1. The texture is not freed here; Impl deletes it.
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

}  // namespace

void upload_glyph_atlas(int width, int height, const void* pixels) {
  // Rows are one byte a pixel without padding; the default alignment of 4 would misread widths
  // that are not multiples of four.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  // The default minifying filter expects mipmaps, and none are made, so the texture would be
  // incomplete without this.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

struct UiFonts::Impl {
  Face regular, bold;
  bool have_bold = false;
  // Keyed by the face really used and the whole pixel size. Map nodes do not move, so a reference
  // to an atlas holds until the map is cleared.
  std::map<std::pair<bool, int>, Atlas> atlases;
  std::uint64_t textures_made = 0;  // counts the times the atlases were let go
  std::vector<GLuint> retired;      // atlases let go, deleted once the frame is drawn

  ~Impl() {
    for (auto& [key, a] : atlases) glDeleteTextures(1, &a.texture);
    delete_retired();
  }
  void delete_retired() {
    if (!retired.empty()) glDeleteTextures(static_cast<GLsizei>(retired.size()), retired.data());
    retired.clear();
  }

  Face& face(bool b) { return b && have_bold ? bold : regular; }

  // The glyphs of kRanges at `px`, in the smallest atlas of the width for their
  // size that holds them all (width 0: none did).
  static AtlasImage pack_atlas(const Face& f, int px, int over) {
    AtlasImage image;
    // Examples: 20 px oversampled twice is 40, so 512 wide; 27 px twice is 54, so 1024. The height
    // starts at half the width and doubles after each failed packing.
    const int width = px * over <= 40 ? 512 : (px * over <= 90 ? 1024 : 2048);
    for (int height = width / 2;; height *= 2) {
      std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
      stbtt_pack_context ctx;
      // One pixel of padding keeps linear filtering from picking up a neighbouring glyph. A
      // failure here leaves the width at 0, which the caller tests.
      if (!stbtt_PackBegin(&ctx, pixels.data(), width, height, 0, 1, nullptr)) break;
      stbtt_PackSetOversampling(&ctx, static_cast<unsigned>(over), static_cast<unsigned>(over));
      std::vector<std::vector<stbtt_packedchar>> chars(std::size(kRanges));
      std::vector<stbtt_pack_range> ranges;
      for (std::size_t r = 0; r < std::size(kRanges); ++r) {
        // Sized before its address goes into the pack range, because stb writes the glyph data
        // through that pointer.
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
      // A sheet 4096 high is taken as it comes, which ends the doubling.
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
    // Without a bold face, bold text shares the regular atlas instead of packing a second copy.
    auto key = std::make_pair(b && have_bold, px);
    auto it = atlases.find(key);
    if (it != atlases.end()) return it->second;
    // The map can reach 33 atlases; the next size not in it empties the map first.
    if (atlases.size() > 32) {
      // Many window sizes: start over rather than grow without end. What is batched
      // names these textures, so they go once it is drawn; the picture kept of an
      // earlier frame no longer stands for this one (the generation moves on).
      for (auto& [k, a] : atlases) retired.push_back(a.texture);
      atlases.clear();
      ++textures_made;
    }
    Face& f = face(b);
    const int over = px < 28 ? 2 : 1;
    std::size_t glyphs = 0;
    for (const auto& [first, count] : kRanges) glyphs += static_cast<std::size_t>(count);
    const std::string cached = atlas_cache_name(f.fingerprint, px, over);
    AtlasImage image;
    if (!read_atlas(cached, glyphs, &image)) {
      image = pack_atlas(f, px, over);
      // An empty result is not cached, so a later run tries packing again.
      if (image.width > 0) write_atlas(cached, image);
    }
    image.chars.resize(glyphs);  // none packed (no memory): blank glyphs
    Atlas a;
    a.width = image.width;
    a.height = image.height;
    // Cuts the flat glyph list back into ranges by their counts: the first takes 0 to 94, the
    // second 95 to 190, and so on. The resize above ensures the list is long enough.
    std::size_t next = 0;
    for (const auto& [first, count] : kRanges) {
      const auto n = static_cast<std::size_t>(count);
      const auto from = image.chars.begin() + static_cast<std::ptrdiff_t>(next);
      a.chars.emplace_back(from, from + static_cast<std::ptrdiff_t>(n));
      next += n;
    }
    glGenTextures(1, &a.texture);
    // The new atlas stays bound on the active texture unit when this returns.
    glBindTexture(GL_TEXTURE_2D, a.texture);
    upload_glyph_atlas(a.width, a.height, image.pixels.data());
    return atlases.emplace(key, std::move(a)).first->second;
  }

  // A code point the face can draw, else '?'.
  std::uint32_t drawable(const Face& f, std::uint32_t cp) const {
    // wrap() breaks only at ' ' and '\n' of the original text, so a tab shows as a space but stays
    // inside its word.
    if (cp == '\t') return ' ';
    for (const auto& [first, count] : kRanges)
      if (cp >= static_cast<std::uint32_t>(first) &&
          cp < static_cast<std::uint32_t>(first + count) && f.has(cp))
        return cp;
    return '?';
  }

  // Word-wraps for a 1 px font at `max_width` (also in 1 px units).
  std::vector<Line> wrap(const Face& f, const std::vector<std::uint32_t>& text, float max_width) {
    // There is always at least one line, even for empty text, so lines.back() is valid.
    std::vector<Line> lines(1);
    std::vector<std::uint32_t> word;
    float word_w = 0.0f;
    const float space = f.advance(' ');
    auto place_word = [&]() {
      if (word.empty()) return;
      Line& l = lines.back();
      // A word wider than the limit still goes on an empty line, unbroken; layout() then sees the
      // excess width and tries a smaller size.
      if (!l.text.empty() && l.width + space + word_w > max_width) lines.emplace_back();
      // Fetched again because emplace_back may have moved the lines, leaving `l` dangling.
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
        // Repeated spaces find no pending word and add nothing, so they collapse into one, and
        // leading spaces vanish.
        place_word();
      } else {
        const std::uint32_t d = drawable(f, cp);
        word.push_back(d);
        word_w += f.advance(d);
      }
    }
    // The last word has no separator after it to place it.
    place_word();
    return lines;
  }

  unsigned layout(const std::string& s, const ScreenRect& box, float px, const std::string& align,
                  bool use_bold, std::vector<GlyphQuad>* out) {
    Face& f = face(use_bold);
    const auto cps = decode_utf8(s);
    // Descent is negative below the baseline, so subtracting it adds to the height.
    const float line_unit = f.ascent - f.descent + f.gap;
    std::vector<Line> lines;
    // Taken from the size asked for, before any shrinking: 30 px may go down to 10, while 12 px
    // stops at 6.
    const float min_px = std::max(6.0f, px / 3.0f);
    // A short label a little too wide reads better a bit smaller on one line than
    // broken in two ("Level 10").
    const std::vector<Line> one = wrap(f, cps, 1e9f);
    // One line here means the text has no newline. At 20 px a label of unit width 6 needs 120 px:
    // a box of 100 gives 16.7, above the limit of 15, so it shrinks; a box of 80 gives 13.3, so it
    // is left to wrapping.
    if (one.size() == 1 && one[0].width * px > box.w && one[0].width > 0.0f) {
      const float shrunk = box.w / one[0].width;
      if (shrunk >= px * 0.75f && (f.ascent - f.descent + f.gap) * shrunk <= box.h) px = shrunk;
    }
    for (;;) {
      // Wrapped anew for each size, since a smaller font fits more words on a line. At the minimum
      // size the loop ends whether or not the text fits.
      lines = wrap(f, cps, box.w / px);
      float widest = 0.0f;
      for (auto& l : lines) widest = std::max(widest, l.width);
      const bool fits = widest * px <= box.w + 0.5f &&
                        static_cast<float>(lines.size()) * line_unit * px <= box.h + 0.5f;
      if (fits || px <= min_px) break;
      px = std::max(min_px, px * 0.92f);
    }
    // Atlases exist for whole pixel sizes only; the line breaks found at the fractional size are
    // kept.
    const int ipx = std::max(1, static_cast<int>(std::lround(px)));
    const float fpx = static_cast<float>(ipx);
    Atlas& a = atlas(use_bold, ipx);
    const float line_h = line_unit * fpx;
    // The gap belongs between lines, so the one after the last line is taken off before centring.
    const float block = static_cast<float>(lines.size()) * line_h - f.gap * fpx;
    float baseline = box.y + (box.h - block) * 0.5f + f.ascent * fpx;
    for (const Line& l : lines) {
      const float w = l.width * fpx;
      float x = align == "left"    ? box.x
                : align == "right" ? box.x + box.w - w
                                   : box.cx() - w * 0.5f;
      // Only the line's start is snapped to whole pixels; the pen then advances by fractions, so
      // rounding does not build up along the line.
      x = std::round(x);
      float y = std::round(baseline);
      for (std::uint32_t cp : l.text) {
        int range = 0, index = 0;
        const stbtt_packedchar* pc = a.find(cp, &range, &index);
        if (!pc) continue;
        stbtt_aligned_quad q;
        // Moves `x` on by the glyph's advance, which is why spaces pass through here although they
        // add no quad.
        stbtt_GetPackedQuad(a.chars[static_cast<std::size_t>(range)].data(), a.width, a.height,
                            index, &x, &y, &q, 0);
        if (cp != ' ') out->push_back({q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1});
      }
      baseline += line_h;
    }
    return a.texture;
  }
};

UiFonts::UiFonts() : impl_(std::make_unique<Impl>()) {}
UiFonts::~UiFonts() = default;

bool UiFonts::load(const std::string& font, std::string* error) {
  Impl& m = *impl_;
  if (!m.regular.load(font)) {
    if (error) *error = "cannot load the font " + font;
    return false;
  }
  std::string bold_path = font;
  // "DejaVuSans.ttf" gives "DejaVuSans-Bold.ttf". Failing to load it is no error: bold text then
  // uses the regular face.
  if (auto dot = bold_path.rfind(".ttf"); dot != std::string::npos) {
    bold_path.insert(dot, "-Bold");
    m.have_bold = m.bold.load(bold_path);
  }
  return true;
}

unsigned UiFonts::layout(const std::string& s, const ScreenRect& box, float px,
                         const std::string& align, bool bold, std::vector<GlyphQuad>* out) {
  return impl_->layout(s, box, px, align, bold, out);
}

std::uint64_t UiFonts::generation() const {
  return impl_->textures_made;
}

// Needs the GL context current, and must wait until draws using the retired textures have been
// issued.
void UiFonts::delete_retired() {
  impl_->delete_retired();
}

}  // namespace engine
