// The procedural ground textures repeat without a visible seam, and their smaller
// levels are true averages (a wrong level shows as shimmer or a colour shift far off).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/render/disk_cache.h"
#include "platform/render/gl_textures.h"

namespace {

// Mean colour difference between horizontal (or vertical) neighbours: everywhere,
// across the wrap from the last column (row) back to the first, and across the
// middle of the tile, where the pattern is at the same phase as at the wrap.
struct Steps {
  double inside = 0.0, across_seam = 0.0, across_middle = 0.0;
};

Steps steps(const std::vector<std::uint8_t>& px, int size, bool vertical) {
  auto at = [&](int x, int y, int c) {
    return static_cast<double>(px[(static_cast<std::size_t>(y) * size + x) * 4 + c]);
  };
  Steps s;
  for (int a = 0; a < size; ++a)
    for (int b = 0; b < size; ++b) {
      const int next = (b + 1) % size;
      double d = 0.0;
      for (int c = 0; c < 3; ++c)
        d += vertical ? std::abs(at(a, b, c) - at(a, next, c))
                      : std::abs(at(b, a, c) - at(next, a, c));
      (next == 0 ? s.across_seam : s.inside) += d;
      if (next == size / 2) s.across_middle += d;
    }
  s.inside /= static_cast<double>(size) * (size - 1);
  s.across_seam /= size;
  s.across_middle /= size;
  return s;
}

TEST(Textures, EveryPatternTilesWithoutASeam) {
  for (const char* pattern : {"asphalt", "grass", "checker", "stripes", "tiles", "sand", "concrete",
                              "noise", "carpark", "planks", "steel"}) {
    SCOPED_TRACE(pattern);
    engine::TextureStyle style;
    style.pattern = pattern;
    style.color = {0.2f, 0.3f, 0.25f, 1.0f};
    style.color2 = {0.6f, 0.55f, 0.4f, 1.0f};
    const auto px = engine::make_pattern_pixels(style);
    for (bool vertical : {false, true}) {
      const Steps s = steps(px, engine::kPatternSize, vertical);
      // The step over the seam is no bigger than the same step inside the tile
      // (checker edges and grout lines fall there too) or than the pattern's steps.
      EXPECT_LE(s.across_seam, std::max(1.5 * s.across_middle, 3.0 * s.inside) + 6.0)
          << (vertical ? "top/bottom" : "left/right");
    }
  }
}

TEST(Textures, MipLevelsHalveDownToOnePixelAndAverage) {
  // 4 × 4: left half black, right half white, alpha 255.
  std::vector<std::uint8_t> px(4 * 4 * 4, 255);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 3; ++c) px[(y * 4 + x) * 4 + c] = 0;
  const auto levels = engine::make_mip_levels(px, 4);
  ASSERT_EQ(levels.size(), 2u);
  ASSERT_EQ(levels[0].size(), 2u * 2 * 4);
  ASSERT_EQ(levels[1].size(), 4u);
  EXPECT_EQ(levels[0][0], 0);        // top-left of 2 × 2: all black
  EXPECT_EQ(levels[0][4], 255);      // top-right: all white
  EXPECT_EQ(levels[0][8 + 4], 255);  // bottom-right
  EXPECT_EQ(levels[1][0], 128);      // 1 × 1: the mean
  EXPECT_EQ(levels[1][3], 255);      // alpha kept
}

}  // namespace

namespace {

// Patterns kept between starts come back as made; a damaged file is made afresh.
TEST(Textures, CachedPatternsMatchAndSurviveADamagedFile) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("kerbside-texture-cache-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const char* old = std::getenv("XDG_CACHE_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CACHE_HOME", dir.c_str(), 1);

  engine::TextureStyle style;
  style.pattern = "grass";
  const auto made = engine::make_pattern_pixels(style);
  EXPECT_EQ(engine::cached_pattern_pixels(style), made);  // made and stored
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir / "kerbside")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(engine::cached_pattern_pixels(style), made);  // read back
  fs::resize_file(files[0], 1000);
  EXPECT_EQ(engine::cached_pattern_pixels(style), made);  // cut short: made again
  std::vector<char> stored;                               // and stored again, whole
  ASSERT_TRUE(engine::read_cached(files[0].filename().string(), &stored));
  EXPECT_EQ(stored.size(), made.size());
  // Another colour is another picture, not the stored one.
  style.color = {0.9f, 0.1f, 0.1f, 1.0f};
  EXPECT_NE(engine::cached_pattern_pixels(style), made);

  if (old)
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
  fs::remove_all(dir);
}

}  // namespace
