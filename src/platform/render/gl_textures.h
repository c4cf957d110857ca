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

// The smaller levels of a square RGBA8 image, each the 2 × 2 average of the one
// before, down to 1 × 1 (level 0 excluded). Made here rather than by the driver,
// which on a software renderer runs a draw per level.
std::vector<std::vector<std::uint8_t>> make_mip_levels(const std::vector<std::uint8_t>& pixels,
                                                       int size);

// make_pattern_pixels, kept in the user's cache folder between starts (the noise
// patterns take milliseconds each). A file of the wrong size is made afresh.
std::vector<std::uint8_t> cached_pattern_pixels(const TextureStyle& style, int size = kPatternSize);

bool same_texture_style(const TextureStyle& a, const TextureStyle& b);

}  // namespace engine
