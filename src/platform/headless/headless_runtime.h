#pragma once
// The deterministic runtime: fixed 1/60 s frames, seeded random numbers, no window
// and no sound; otherwise the same engine and game code as the desktop game.
#include <memory>
#include <string>

#include "platform/core/content_dir.h"  // default_content_dir, which the runtime falls back on
#include "platform/core/engine.h"

namespace engine {

constexpr double kHeadlessFrame = 1.0 / 60.0;

struct HeadlessOptions {
  std::string content_dir;
  std::string data_dir;  // empty: settings kept in memory only
  std::uint64_t seed = 0;
  bool physics = false;  // simulate on Bullet; off, bodies stay where code puts them
  // While set and true, every settings write fails as on a full disk (for tests of
  // what the game does then).
  std::shared_ptr<const bool> disk_full;
};

std::unique_ptr<Engine> make_headless_engine(const HeadlessOptions& options);

}  // namespace engine
