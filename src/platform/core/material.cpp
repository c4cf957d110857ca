/*
 * Tests a pattern name against a fixed list; the match is exact, so "Grass" is refused.
 */
#include "platform/core/material.h"

namespace engine {

bool known_texture_pattern(const std::string& pattern) {
  for (const char* p : {"asphalt", "grass", "checker", "stripes", "tiles", "sand", "concrete",
                        "noise", "carpark", "planks", "steel"})
    if (pattern == p) return true;
  return false;
}

}  // namespace engine
