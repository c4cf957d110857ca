#pragma once
// The interface's text: the DejaVu faces, their glyph atlases (stb_truetype, one a
// pixel size, kept on disk between runs) and the layout of text in a box, as
// quads the canvas batches. Needs a current GL context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_layout.h"

namespace engine {

// One glyph: where it lands in window pixels and where it lies in its atlas.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float s0, t0, s1, t1;
};

class UiFonts {
 public:
  UiFonts();
  ~UiFonts();
  // `font` is a TTF file (DejaVu Sans); a bold face beside it (DejaVuSans-Bold.ttf)
  // is used for bold text when present.
  bool load(const std::string& font, std::string* error);
  // Text inside a box: wrapped to its width, centred vertically, made smaller when
  // it would not fit (down to a third of its size) rather than spill out. Appends
  // the glyphs to `out` and returns the atlas texture they sample.
  unsigned layout(const std::string& s, const ScreenRect& box, float px, const std::string& align,
                  bool bold, std::vector<GlyphQuad>* out);
  // Counts the times the atlases were let go (a batch naming the old ones is then
  // not the same drawing, whatever its textures' numbers).
  std::uint64_t generation() const;
  // Deletes the atlases let go, once nothing batched names them.
  void delete_retired();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A glyph atlas (one byte a pixel) into the bound texture.
void upload_glyph_atlas(int width, int height, const void* pixels);

}  // namespace engine
