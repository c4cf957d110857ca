#pragma once
// How far a scene file may go. Real scenes stay far below each (nesting ~14,
// children 4 deep, a few hundred objects); past them a file is refused with a
// message instead of exhausting the stack or the memory of the game.
#include <cstddef>

namespace engine {

inline constexpr int kMaxJsonDepth = 64;                    // nested [ and { in a file
inline constexpr int kMaxChildrenDepth = 32;                // objects inside objects
inline constexpr int kMaxExpressionDepth = 32;              // ( and unary - inside one {…}
inline constexpr std::size_t kMaxRepeatObjects = 100000;    // copies made by repeat, per scene
inline constexpr std::size_t kMaxExpandedValues = 4000000;  // JSON values those copies hold

}  // namespace engine
