/*
 * Stores a packed font atlas as one block of bytes and reads it back. The block is a header of
 * magic, width and height, then the glyph records as they lie in memory, then one byte per pixel.
 * `write_atlas` and `parse_atlas` must agree on that layout, and the name ties a file to its font,
 * size, oversampling and build.
 */
#include "platform/ui/ui_atlas_cache.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/render/disk_cache.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'K', 'S', 'F', 'A'};
constexpr std::size_t kHeader = sizeof kMagic + 2 * sizeof(std::int32_t);

}  // namespace

// Eight bytes at a time: a start pays for it.
std::string font_fingerprint(const std::vector<unsigned char>& bytes) {
  // The length goes into the seed, so it counts as well as the bytes.
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
    // Multiplying carries changes only toward the high bits; this brings them back down.
    h ^= h >> 29;
  }
  // The tail that fills no whole word: 11 bytes are one word and three single steps.
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  // Sixteen hex digits and the terminator.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

std::string atlas_cache_name(const std::string& font_fingerprint, int px, int over) {
  // The build time stands in for the packer's version, as for the textures.
  char key[160];
  std::snprintf(key, sizeof key, "%s %s|%s|%d|%d", __DATE__, __TIME__, font_fingerprint.c_str(), px,
                over);
  return "atlas-" + cache_key(key) + ".bin";
}

bool parse_atlas(const std::vector<char>& data, std::size_t chars, AtlasImage* out) {
  if (data.size() < kHeader || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) return false;
  std::int32_t w = 0, h = 0;
  std::memcpy(&w, data.data() + 4, sizeof w);
  std::memcpy(&h, data.data() + 8, sizeof h);
  // Bounded before the sizes are multiplied: at most 4096 × 4096 = 16,777,216 pixels.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
  // Dividing instead of multiplying keeps a huge `chars` from overflowing the product below.
  if (chars > (data.size() - kHeader) / sizeof(stbtt_packedchar)) return false;
  const std::size_t glyphs = chars * sizeof(stbtt_packedchar);
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // An exact fit: no glyphs and a 4 × 4 picture take 12 + 16 = 28 bytes.
  if (data.size() != kHeader + glyphs + pixels) return false;
  std::vector<stbtt_packedchar> packed(chars);
  if (glyphs > 0) std::memcpy(packed.data(), data.data() + kHeader, glyphs);
  // Each glyph inside the picture, its placing finite: text is laid out from these.
  for (const stbtt_packedchar& c : packed) {
    // The corners are unsigned, so only the far edges need a test.
    if (c.x0 > w || c.x1 > w || c.y0 > h || c.y1 > h) return false;
    for (float v : {c.xoff, c.yoff, c.xadvance, c.xoff2, c.yoff2})
      if (!std::isfinite(v) || std::abs(v) > 4096.0f) return false;
  }
  // `out` is first touched here, after the last check.
  out->width = w;
  out->height = h;
  out->chars = std::move(packed);
  out->pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(kHeader + glyphs), data.end());
  return true;
}

bool read_atlas(const std::string& name, std::size_t chars, AtlasImage* out) {
  std::vector<char> data;
  return read_cached(name, &data) && parse_atlas(data, chars, out);
}

void write_atlas(const std::string& name, const AtlasImage& atlas) {
  const std::size_t glyphs = atlas.chars.size() * sizeof(stbtt_packedchar);
  std::vector<char> data(kHeader + glyphs + atlas.pixels.size());
  const std::int32_t w = atlas.width, h = atlas.height;
  std::memcpy(data.data(), kMagic, sizeof kMagic);
  std::memcpy(data.data() + 4, &w, sizeof w);
  std::memcpy(data.data() + 8, &h, sizeof h);
  std::memcpy(data.data() + kHeader, atlas.chars.data(), glyphs);
  // The pixel count must equal width × height, or `parse_atlas` will refuse the file.
  std::memcpy(data.data() + kHeader + glyphs, atlas.pixels.data(), atlas.pixels.size());
  write_cached(name, data);
}

}  // namespace engine
