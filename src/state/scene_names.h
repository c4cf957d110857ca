#pragma once
// Scene names as the build list (content/scenes/build.json) spells them.
namespace kerbside::scenes {

inline constexpr const char* Splash = "Splash";
inline constexpr const char* MainMenu = "MM";
inline constexpr const char* GamePlayParking = "GamePlayParking";
inline constexpr const char* CargoGamePlay = "CargoGamePlay";
inline constexpr const char* GamePlay = "GamePlay";
inline constexpr const char* LevelSelection = "LevelSelection";
inline constexpr const char* LevelSelection1 = "LevelSelection 1";
inline constexpr const char* Store = "Store";

}  // namespace kerbside::scenes
