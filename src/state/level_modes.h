#pragma once
// How the three modes' levels differ, one row each over the defaults of LevelMode
// (the parking and cargo flow); everything else about a level is shared
// (level_flow.h). Constant rows, so the controllers' registration can read them
// whatever the order of static start-up.
#include "state/game_modes.h"
#include "state/level_flow.h"
#include "state/run_state.h"
#include "state/scene_names.h"

namespace kerbside {

inline constexpr LevelMode kParkingMode{.level = &run::LevelNo,
                                        .first_level = modes::kParking.first,
                                        .last_level = modes::kParking.last,
                                        .flags = &run::parking_flags,
                                        .looks = 7};

// Cargo keeps no chances: its label shows what the last parking level left.
inline constexpr LevelMode kCargoMode{.level = &run::LevelNo,
                                      .first_level = modes::kCargo.first,
                                      .last_level = modes::kCargo.last,
                                      .flags = &run::cargo_flags,
                                      .chances = &run::parking_chances_left};

// Driving shows its panels with the ad, waits longer, and at the end only slows
// the game down; it returns to its own grid and leaves the banners up.
inline constexpr LevelMode kDrivingMode{
    .level = &run::DrivingLevelNo,
    .first_level = modes::kDriving.first,
    .last_level = modes::kDriving.last,
    .flags = &run::driving_flags,
    .looks = 7,
    .tracks = 4,
    .complete_wait = 0.1,
    .complete_ad = "LoadAd",
    .fail_ad = "LoadAd",
    .panel_with_ad = true,
    .ad_wait = 2.0,
    .ad_wait_after = 0.2,
    .frozen_scale = 0.001f,
    .replay_resets_time = false,
    .resume_ends_pause_ad = true,
    .after_last = scenes::LevelSelection,
    .leaving_hides_banners = false,
};

}  // namespace kerbside
