#pragma once
// Where the vehicle starts in each driving level: world position and heading
// about the vertical axis. Row N-1 is level N.
#include <array>

#include "state/game_modes.h"

namespace kerbside::driving {

inline constexpr int kFirstLevel = modes::kDriving.first;
inline constexpr int kLastLevel = modes::kDriving.last;

// Headings as the engine takes them, radians about y.
inline constexpr float kAhead = 0.0f;
inline constexpr float kBack = 3.1415927f;
inline constexpr float kRight = 1.5707964f;
inline constexpr float kLeft = -1.5707964f;

struct StartPose {
  float x, y, z;
  float heading;  // radians
};

inline constexpr std::array<StartPose, kLastLevel> kStarts{{
    {-98.87f, 2.391971f, 166.92f, kAhead},  // 1
    {-98.87f, 2.391971f, 166.92f, kAhead},  // 2
    {-98.87f, 2.391971f, 166.92f, kAhead},  // 3
    {-98.87f, 2.391971f, 166.92f, kBack},   // 4
    {-98.87f, 2.391971f, 166.92f, kBack},   // 5
    {-98.87f, 2.391971f, 166.92f, kAhead},  // 6
    {-98.87f, 2.391971f, 166.92f, kAhead},  // 7
    {-98.87f, 2.391971f, 166.92f, kAhead},  // 8
    {-109.5f, 6.34f, 146.79f, kAhead},      // 9
    {-125.08f, 2.11f, 234.43f, kBack},      // 10
    {-124.64f, 2.11f, 235.28f, kBack},      // 11
    {-125.78f, 2.11f, 110.23f, kAhead},     // 12
    {-124.64f, 2.11f, 235.28f, kBack},      // 13
    {-126.99f, 2.11f, 139.22f, kAhead},     // 14
    {-124.21f, 2.11f, 196.97f, kBack},      // 15
    {-98.8f, 2.11f, 166.6f, kBack},         // 16
    {-124.64f, 2.11f, 235.28f, kBack},      // 17
    {-50.6f, 2.11f, 134.61f, kBack},        // 18
    {-115.5f, 2.11f, 110.08f, kAhead},      // 19
    {-85.24f, 2.11f, 72.33f, kRight},       // 20
    {-85.24f, 2.11f, 72.33f, kRight},       // 21
    {-109.54f, 6.06f, 147.85f, kBack},      // 22
    {-127.3f, 2.11f, 165.16f, kRight},      // 23
    {-124.64f, 2.11f, 235.28f, kBack},      // 24
    {-30.05206f, 2.11f, 114.275f, kBack},   // 25
    {-85.24f, 2.11f, 72.33f, kRight},       // 26
    {-115.33f, 2.11f, 165.44f, kRight},     // 27
    {-130.1f, 2.11f, 165.44f, kRight},      // 28
    {-126.86f, 2.11f, 140.9f, kBack},       // 29
    {-126.86f, 2.11f, 165.6f, kRight},      // 30
    {-67.29f, 2.11f, 199.46f, kRight},      // 31
    {-83.7f, 2.11f, 88.81f, kBack},         // 32
    {-124.47f, 2.11f, 215.2f, kAhead},      // 33
    {-98.8f, 2.11f, 166.6f, kAhead},        // 34
    {-30.26f, 2.11f, 187.24f, kBack},       // 35
    {-59.32f, 6.01f, 169.6f, kBack},        // 36
    {-96.88f, 2.11f, 199.3f, kRight},       // 37
    {-130.24f, 2.11f, 165.27f, kRight},     // 38
    {-134.82f, 2.11f, 103.68f, kLeft},      // 39
    {-50.13f, 2.11f, 99.48f, kBack},        // 40
    {-72.1f, 2.11f, 85.0f, kAhead},         // 41
    {-98.74f, 2.11f, 165.8f, kAhead},       // 42
    {-52.94f, 2.11f, 185.57f, kRight},      // 43
    {-123.83f, 2.11f, 164.66f, kAhead},     // 44
    {-71.27f, 2.11f, 163.63f, kBack},       // 45
    {-113.68f, 2.11f, 139.36f, kBack},      // 46
    {-30.45f, 2.11f, 187.08f, kAhead},      // 47
    {-124.32f, 2.11f, 235.14f, kBack},      // 48
    {-129.86f, 2.11f, 165.47f, kRight},     // 49
    {-97.0f, 2.11f, 163.75f, kRight},       // 50
}};

inline const StartPose& start_of(int level) {
  return kStarts[level - kFirstLevel];
}

}  // namespace kerbside::driving
