// Font atlases kept between starts: what was stored comes back as it was, and a
// file of another shape (fewer glyphs, cut short, not an atlas) is refused, so the
// atlas is packed again.
#include "platform/ui/ui_atlas_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty cache folder named after the process id, and a small atlas image to
// store in it.
class AtlasCache : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kerbside-atlas-cache-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    // Has to come before a test's first read or write, since the files are looked for under this
    // folder.
    setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    image_.width = 8;
    image_.height = 4;
    image_.chars.resize(3);
    // Each glyph gets its own values (x0 0, 1, 2 and xadvance 1.5, 2.5, 3.5), so records that come
    // back swapped don't compare equal.
    for (std::size_t i = 0; i < image_.chars.size(); ++i) {
      image_.chars[i].x0 = static_cast<unsigned short>(i);
      image_.chars[i].xadvance = 1.5f + static_cast<float>(i);
    }
    // One byte for each of the 8 × 4 pixels; the largest, 31 * 7 = 217, still fits, so no two are
    // alike.
    for (int i = 0; i < 32; ++i) image_.pixels.push_back(static_cast<unsigned char>(i * 7));
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file(const std::string& name) const { return dir_ / "kerbside" / name; }

  fs::path dir_;
  engine::AtlasImage image_;
};

TEST_F(AtlasCache, WhatWasStoredComesBackAsItWas) {
  const std::string name = engine::atlas_cache_name("f00d", 24, 2);
  engine::AtlasImage back;
  EXPECT_FALSE(engine::read_atlas(name, 3, &back)) << "nothing stored yet";
  engine::write_atlas(name, image_);
  ASSERT_TRUE(engine::read_atlas(name, 3, &back));
  EXPECT_EQ(back.width, 8);
  EXPECT_EQ(back.height, 4);
  EXPECT_EQ(back.pixels, image_.pixels);
  ASSERT_EQ(back.chars.size(), 3u);
  // Compares whole records, so the fields that resize() left at zero must come back too.
  EXPECT_EQ(std::memcmp(back.chars.data(), image_.chars.data(), sizeof(stbtt_packedchar) * 3), 0);
}

TEST_F(AtlasCache, AFileOfAnotherShapeIsRefused) {
  const std::string name = engine::atlas_cache_name("f00d", 24, 2);
  engine::write_atlas(name, image_);
  engine::AtlasImage back;
  EXPECT_FALSE(engine::read_atlas(name, 4, &back)) << "another glyph count";
  // Losing a single byte must be enough for a refusal, even with the right glyph count.
  fs::resize_file(file(name), fs::file_size(file(name)) - 1);
  EXPECT_FALSE(engine::read_atlas(name, 3, &back)) << "cut short";
  std::ofstream(file(name), std::ios::binary | std::ios::trunc) << "not an atlas at all, no";
  EXPECT_FALSE(engine::read_atlas(name, 3, &back)) << "not an atlas";
}

TEST(AtlasCacheNames, DifferByFontSizeAndOversampling) {
  const std::vector<unsigned char> font(1000, 7);
  std::vector<unsigned char> other = font;
  // Only the last of 1000 bytes differs, so a fingerprint that left out the font's end would fail
  // here.
  other[999] = 8;
  const std::string a = engine::font_fingerprint(font), b = engine::font_fingerprint(other);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, engine::font_fingerprint(font));
  // Each pair changes one input alone: the font, then the size, then the oversampling.
  EXPECT_NE(engine::atlas_cache_name(a, 24, 2), engine::atlas_cache_name(b, 24, 2));
  EXPECT_NE(engine::atlas_cache_name(a, 24, 2), engine::atlas_cache_name(a, 25, 2));
  EXPECT_NE(engine::atlas_cache_name(a, 24, 2), engine::atlas_cache_name(a, 24, 1));
}

}  // namespace
