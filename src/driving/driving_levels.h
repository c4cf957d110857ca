#pragma once
// The driving mode's levels. Where the car starts on each is the level file's
// `start` line (the scene's StartMarkers are filled from it).

#include "state/game_modes.h"

namespace kerbside::driving {

inline constexpr int kFirstLevel = modes::kDriving.first;
inline constexpr int kLastLevel = modes::kDriving.last;

}  // namespace kerbside::driving
