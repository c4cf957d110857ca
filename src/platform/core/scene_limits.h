#pragma once
// How far a scene file may go. Real scenes stay far below each (nesting ~14,
// children 4 deep, a few hundred objects); past them a file is refused with a
// message instead of exhausting the stack or the memory of the game.
#include <cstddef>
#include <string>

namespace engine {

inline constexpr int kMaxJsonDepth = 128;                   // nested [ and { in a file
inline constexpr int kMaxChildrenDepth = 32;                // objects inside objects
inline constexpr int kMaxExpressionDepth = 32;              // ( and unary - inside one {…}
inline constexpr std::size_t kMaxRepeatObjects = 100000;    // copies made by repeat, per scene
inline constexpr std::size_t kMaxExpandedValues = 4000000;  // JSON values those copies hold

// A place or an expression quoted in a message, cut in the middle when long, so
// a hostile file cannot make a megabyte of log.
inline std::string shortened(std::string s, std::size_t max = 160) {
  if (s.size() <= max) return s;
  return s.substr(0, max / 2) + "…" + s.substr(s.size() - max / 2);
}

}  // namespace engine
