#pragma once
// The pixels of the procedural textures: one square, seamlessly tiling RGBA image
// per TextureStyle (it covers 10 units of surface before `scale`).
#include <cstdint>
#include <vector>

#include "platform/core/material.h"

namespace engine {

constexpr int kPatternSize = 256;

// kPatternSize × kPatternSize RGBA8, rows from the top; the same style always gives
// the same pixels.
std::vector<std::uint8_t> make_pattern_pixels(const TextureStyle& style, int size = kPatternSize);

bool same_texture_style(const TextureStyle& a, const TextureStyle& b);

}  // namespace engine
