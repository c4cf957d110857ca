#include "platform/render/gl_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/render/disk_cache.h"

namespace engine {

namespace {

// Unsigned products wrap by definition, so overflow is harmless. The shifts fold high bits down,
// since rand01 keeps just the low 24.
std::uint32_t hash2(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^
                    static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

float rand01(int x, int y, std::uint32_t seed) {
  return static_cast<float>(hash2(x, y, seed) & 0xffffffu) / static_cast<float>(0xffffff);
}

// Value noise on a lattice of `period` cells across the tile, wrapped so the
// texture repeats without seams. u, v in [0, 1).
float value_noise(float u, float v, int period, std::uint32_t seed) {
  const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Wraps lattice indices into 0 to period - 1, negatives included: with period 8, index 8 reads
  // column 0 and -1 reads 7. The last cell thus blends towards the first, which hides the seam.
  auto at = [&](int i, int j) {
    return rand01(((i % period) + period) % period, ((j % period) + period) % period, seed);
  };
  const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// Each octave doubles the lattice and halves the weight. Four octaves from period 8 use 8, 16, 32
// and 64 cells with weights adding up to 0.9375; dividing by that sum restores the 0 to 1 range.
// octaves must be at least 1, or this divides zero by zero.
float fbm(float u, float v, int period, int octaves, std::uint32_t seed) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * value_noise(u, v, period << o, seed + static_cast<std::uint32_t>(o) * 101u);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

float fract(float x) {
  return x - std::floor(x);
}

glm::vec3 mixc(const glm::vec3& a, const glm::vec3& b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// A pattern in the style's two colours at a point of the tile.
glm::vec3 shade(const std::string& pattern, const glm::vec3& c1, const glm::vec3& c2, float u,
                float v, int px, int py) {
  if (pattern == "checker") {
    const int cx = static_cast<int>(u * 8.0f), cy = static_cast<int>(v * 8.0f);
    return ((cx + cy) & 1) ? c2 : c1;
  }
  if (pattern == "stripes") {
    // Diagonal, so the bands show whichever way a long thin kerb or a cone lies.
    return fract((u + v) * 8.0f) < 0.5f ? c1 : c2;
  }
  if (pattern == "tiles") {
    const float gx = u * 8.0f, gy = v * 8.0f;
    const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
    const float ex = std::min(fract(gx), 1.0f - fract(gx));
    const float ey = std::min(fract(gy), 1.0f - fract(gy));
    if (std::min(ex, ey) < 0.04f) return c2 * 0.7f;  // grout
    const float var = rand01(cx, cy, 7u) * 0.6f;
    const float grain = (fbm(u, v, 32, 2, 9u) - 0.5f) * 0.12f;
    return mixc(c1, c2, var) * (1.0f + grain);
  }
  if (pattern == "asphalt") {
    const float n = fbm(u, v, 8, 4, 11u);
    glm::vec3 c = mixc(c1, c2, (n - 0.3f) * 1.6f);
    const float speck = rand01(px, py, 13u);
    if (speck > 0.93f)
      c *= 1.25f;
    else if (speck < 0.05f)
      c *= 0.75f;
    return c;
  }
  if (pattern == "grass") {
    const float n = fbm(u, v, 6, 4, 21u);
    const float blades = value_noise(u * 4.0f, v, 64, 23u);  // stretched: blade streaks
    glm::vec3 c = mixc(c1, c2, n * 1.3f - 0.15f);
    return c * (0.85f + 0.3f * blades);
  }
  if (pattern == "sand") {
    const float n = fbm(u, v, 6, 3, 31u);
    const float ripple = 0.5f + 0.5f * std::sin((v + 0.08f * n) * 6.2831853f * 12.0f);
    glm::vec3 c = mixc(c1, c2, 0.6f * n + 0.4f * ripple);
    return c * (0.96f + 0.08f * rand01(px, py, 33u));
  }
  if (pattern == "concrete") {
    const float n = fbm(u, v, 4, 5, 41u);
    glm::vec3 c = mixc(c1, c2, (n - 0.25f) * 1.6f);
    const float sx = fract(u * 4.0f), sy = fract(v * 4.0f);  // slab seams every 2.5 units
    if (std::min({sx, 1.0f - sx, sy, 1.0f - sy}) < 0.006f) c *= 0.72f;
    return c * (0.95f + 0.1f * rand01(px, py, 43u));
  }
  if (pattern == "carpark") {
    // A car park's worn asphalt: the fine grain and specks of new asphalt, broad
    // patches laid later in a slightly other shade with a dark seam round them, the
    // odd oil stain where cars stand, and hairline cracks.
    const float n = fbm(u, v, 8, 4, 61u);
    glm::vec3 c = mixc(c1, c2, (n - 0.3f) * 1.4f);
    const float patch = fbm(u, v, 3, 2, 63u);
    if (patch > 0.68f) c *= 0.94f;
    if (std::abs(patch - 0.68f) < 0.003f) c *= 0.9f;
    const float stain = fbm(u, v, 7, 3, 67u);
    if (stain > 0.74f) c *= 1.0f - std::min(0.22f, (stain - 0.74f) * 2.5f);
    const float crack = std::abs(value_noise(u, v, 5, 71u) - 0.5f);
    if (crack < 0.0025f && fbm(u, v, 4, 2, 75u) > 0.6f) c *= 0.88f;
    const float speck = rand01(px, py, 79u);
    if (speck > 0.94f)
      c *= 1.2f;
    else if (speck < 0.04f)
      c *= 0.8f;
    return c;
  }
  if (pattern == "planks") {
    // Deck boards 25 cm wide (the surface's u across them), their ends staggered,
    // grain along each board and a dark gap between boards.
    const float gx = u * 40.0f;
    const int board = static_cast<int>(gx);
    const float across = fract(gx);
    const float along = v * 4.0f + rand01(board, 0, 81u) * 4.0f;  // 2.5 m boards
    const int piece = static_cast<int>(along);
    if (across < 0.06f || fract(along) < 0.008f) return c2 * 0.55f;
    const float tone = rand01(board, piece, 83u);
    const float grain = value_noise(u * 0.5f, v * 24.0f, 16, 85u) * 0.5f +
                        value_noise(u * 2.0f, v * 48.0f, 32, 87u) * 0.5f;
    glm::vec3 c = mixc(c1, c2, tone * 0.7f + grain * 0.3f);
    return c * (0.9f + 0.2f * grain);
  }
  if (pattern == "steel") {
    // Chequer plate: brushed steel with raised diagonal treads in a diamond grid.
    const float brush = value_noise(u * 0.2f, v * 60.0f, 64, 91u);
    glm::vec3 c = mixc(c1, c2, 0.3f + 0.4f * brush);
    const float gx = u * 40.0f, gy = v * 40.0f;
    const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
    const float fx = fract(gx) - 0.5f, fy = fract(gy) - 0.5f;
    const float d = ((cx + cy) & 1) ? std::abs(fx + fy) : std::abs(fx - fy);
    if (d < 0.12f && std::abs(fx) < 0.3f && std::abs(fy) < 0.3f)
      c *= fx + fy > 0.0f ? 1.18f : 0.86f;
    return c;
  }
  // "noise" (and anything unknown): a soft blend of the two colours.
  return mixc(c1, c2, fbm(u, v, 8, 4, 51u) * 1.4f - 0.2f);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> make_mip_levels(const std::vector<std::uint8_t>& pixels,
                                                       int size) {
  std::vector<std::vector<std::uint8_t>> levels;
  // Points at the level last finished. push_back may move the vectors, so it is set again after
  // each one. size should be a power of two, because w is recovered by doubling s; 256 gives eight
  // levels, 128 down to 1.
  const std::vector<std::uint8_t>* from = &pixels;
  for (int s = size / 2; s >= 1; s /= 2) {
    const int w = s * 2;  // the level above
    std::vector<std::uint8_t> out(static_cast<std::size_t>(s) * s * 4);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        for (int c = 0; c < 4; ++c) {
          auto at = [&](int xx, int yy) {
            return static_cast<int>((*from)[(static_cast<std::size_t>(yy) * w + xx) * 4 + c]);
          };
          // The 2 added below rounds to nearest: 10, 10, 11 and 11 sum to 42 and give 11, not 10.
          const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                          at(2 * x + 1, 2 * y + 1);
          out[(static_cast<std::size_t>(y) * s + x) * 4 + c] =
              static_cast<std::uint8_t>((sum + 2) / 4);
        }
    levels.push_back(std::move(out));
    from = &levels.back();
  }
  return levels;
}

std::vector<std::uint8_t> cached_pattern_pixels(const TextureStyle& style, int size) {
  // The build time stands in for the generator's version: a changed pattern recompiles
  // this file, so no stale picture outlives the code that made it.
  char key[256];
  // scale is left out because it does not affect the pixels: styles that differ only in scale
  // share a file.
  std::snprintf(key, sizeof key, "%s %s|%s|%g %g %g %g|%g %g %g %g|%d", __DATE__, __TIME__,
                style.pattern.c_str(), style.color.r, style.color.g, style.color.b, style.color.a,
                style.color2.r, style.color2.g, style.color2.b, style.color2.a, size);
  const std::string name = "texture-" + cache_key(key) + ".rgba";
  const std::size_t want = static_cast<std::size_t>(size) * size * 4;
  std::vector<char> bytes;
  if (read_cached(name, &bytes) && bytes.size() == want)
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  auto pixels = make_pattern_pixels(style, size);
  write_cached(name, std::vector<char>(pixels.begin(), pixels.end()));
  return pixels;
}

bool same_texture_style(const TextureStyle& a, const TextureStyle& b) {
  return a.pattern == b.pattern && a.color == b.color && a.color2 == b.color2 && a.scale == b.scale;
}

std::vector<std::uint8_t> make_pattern_pixels(const TextureStyle& style, int size) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  const glm::vec3 c1(style.color), c2(style.color2);
  const float alpha = std::clamp((style.color.a + style.color2.a) * 0.5f, 0.0f, 1.0f);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Sampling at texel centres keeps u and v below 1, so a cell index such as int(u * 8) stays
      // within 0 to 7.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      // Specks and grain can push a channel past 1, which would not fit the bytes below.
      const glm::vec3 c = glm::clamp(shade(style.pattern, c1, c2, u, v, x, y), 0.0f, 1.0f);
      std::uint8_t* p = &out[(static_cast<std::size_t>(y) * size + x) * 4];
      p[0] = static_cast<std::uint8_t>(std::lround(c.r * 255.0f));
      p[1] = static_cast<std::uint8_t>(std::lround(c.g * 255.0f));
      p[2] = static_cast<std::uint8_t>(std::lround(c.b * 255.0f));
      p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    }
  }
  return out;
}

}  // namespace engine
