#pragma once
// The names the game and the engine's level tools both know objects by: the tags
// the contact rules read and the component types a level's pieces carry. The
// game's code reads them here; Layers.* fails on one of them written as a string
// in an engine folder, apart from the files it lists as still to be handed them.
namespace kerbside::names {

// Tags.
inline constexpr const char* Finish = "Finish";  // a goal volume
inline constexpr const char* Enemy = "Enemy";    // a solid hazard, turns red on the failing hit
inline constexpr const char* Enemy2 = "Enemy2";  // a hazard volume (oil, a painted strip)
inline constexpr const char* Enemy3 = "Enemy3";  // a solid hazard that never turns red
inline constexpr const char* Box = "Box";        // a loose load, and a truck's loss volume
inline constexpr const char* PlayerTag = "Player";

// Component types (and their fields) a level's pieces carry and the tools look for.
inline constexpr const char* NextParking = "NextParking";
inline constexpr const char* NextParkingCurrent = "Currentparking";  // its fields
inline constexpr const char* NextParkingNext = "Nextparking";
inline constexpr const char* FloorFail = "FloorFail";
inline constexpr const char* BayLines = "BayLines";  // paints a bay's lines as it is parked in
inline constexpr const char* ContainerTrueFalse = "ContainerTrueFalse";
inline constexpr const char* ContainerClosed = "container1";  // its fields
inline constexpr const char* ContainerOpen = "container2";
inline constexpr const char* DrivingGate = "DrivingGate";

}  // namespace kerbside::names
