// Many scene loads and physics frames in one run keep memory flat. Short here; the
// long run (a million frames) is scripts/soak, through KERBSIDE_SOAK_FRAMES and
// KERBSIDE_SOAK_LOADS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "state/game_modes.h"

namespace {

long env_or(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

double rss_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

struct Stop {
  std::string scene;
  std::string level_static;  // Type.field holding the level number, or empty
  int level;
};

// Every mode at its first, a middle and its last level (from the game's table),
// driven with changing controls, between the menus.
std::vector<Stop> stops() {
  std::vector<Stop> out = {{"MM", "", 0}};
  for (const kerbside::modes::Mode& m : kerbside::modes::kAll)
    for (int level : {m.first, (m.first + m.last) / 2, m.last})
      out.push_back({m.scene, std::string(m.level_owner) + ".LevelNo", level});
  out.push_back({"LevelSelection", "", 0});
  out.push_back({"Store", "", 0});
  return out;
}

TEST(Soak, LoadsAndPhysicsKeepMemoryFlat) {
  const long frames = env_or("KERBSIDE_SOAK_FRAMES", 12000);
  const long loads = env_or("KERBSIDE_SOAK_LOADS", 90);
  const long frames_per_load = std::max(1L, frames / loads);
  engine::HeadlessOptions h;
  h.physics = true;
  auto e = engine::make_headless_engine(h);
  double start_mb = 0;
  long done_frames = 0, done_loads = 0;
  const std::vector<Stop> kStops = stops();
  const long warm_up = static_cast<long>(kStops.size());  // every scene once
  while (done_loads < loads + warm_up) {
    const Stop& stop = kStops[static_cast<std::size_t>(done_loads) % kStops.size()];
    if (!stop.level_static.empty()) {
      std::string name = stop.level_static;
      const auto dot = name.find('.');
      const auto* type = engine::Registry::instance().find(name.substr(0, dot));
      ASSERT_NE(type, nullptr) << name;
      type->static_field(name.substr(dot + 1))->set(std::to_string(stop.level));
    }
    e->load_scene_now(stop.scene);
    ++done_loads;
    for (long f = 0; f < frames_per_load; ++f) {
      auto& in = e->input();
      in.throttle = (f / 120) % 3 == 2 ? -0.5f : 1.0f;
      in.steer = ((f / 90) % 3 - 1) * 0.6f;
      e->frame(engine::kHeadlessFrame);
      e->time().set_scale(1);  // a panel that freezes the game does not stop the soak
    }
    done_frames += frames_per_load;
    if (done_loads == warm_up) start_mb = rss_mb();
  }
  const double end_mb = rss_mb();
  std::printf(
      "soak: %ld frames, %ld loads, RSS %.1f MB after the first round, %.1f MB at the end\n",
      done_frames, done_loads, start_mb, end_mb);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory in quarantine, so RSS says nothing here;
  // its leak check at exit does the job instead.
  GTEST_SKIP() << "RSS under AddressSanitizer";
#endif
  // Flat, with room for the allocator's own caching: a leak of a scene per load
  // (hundreds of kilobytes) or of a body per frame shows far beyond this.
  EXPECT_LT(end_mb - start_mb, 16.0);
}

}  // namespace
