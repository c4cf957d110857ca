#pragma once
// Font atlases kept in the user's cache folder (see disk_cache.h): packing a size's
// two hundred glyphs costs a few milliseconds, and a screen's first frame asks for
// half a dozen sizes. What is read back is checked for its shape; a file that does
// not fit is packed again.
#include <stb_truetype.h>

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

struct AtlasImage {
  int width = 0, height = 0;
  std::vector<stbtt_packedchar> chars;  // every range's, one after another
  std::vector<unsigned char> pixels;    // width * height, one byte each
};

// A short fingerprint of a font file's bytes, made once when the font is loaded.
std::string font_fingerprint(const std::vector<unsigned char>& font);

// The file name for a font's atlas of `px` pixels packed `over` times oversampled.
std::string atlas_cache_name(const std::string& font_fingerprint, int px, int over);

// False (and *out left as it may be) when the file is missing or is not an atlas
// of `chars` glyphs.
bool read_atlas(const std::string& name, std::size_t chars, AtlasImage* out);
// The same for bytes already read (and verified) from the cache.
bool parse_atlas(const std::vector<char>& data, std::size_t chars, AtlasImage* out);
void write_atlas(const std::string& name, const AtlasImage& atlas);

}  // namespace engine
