#pragma once
// The driving mode's levels. Where the car starts on each is the level file's
// `start` line (the scene's StartMarkers are filled from it).

namespace kerbside::driving {

inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 50;

}  // namespace kerbside::driving
