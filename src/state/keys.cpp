/*
 * Builds level and bike keys in one place, so lookups and completion writes agree.
 */
#include "state/keys.h"

namespace kerbside::keys {

std::string level(int n) {
  return "level" + std::to_string(n);
}
std::string bike(int n) {
  return "bike" + std::to_string(n);
}

LevelKeys resolve_level_keys(engine::Settings& settings) {
  LevelKeys k{};
  // The bound is inclusive, hence the array's extra slot; k[0] stays value-initialised.
  for (int n = kFirstLevel; n <= kLastLevel; ++n) k[n] = settings.resolve(level(n));
  return k;
}

void mark_completed(engine::Settings& settings, int level_number) {
  // Replaying a completed level rewrites the same 1.
  settings.set(level(level_number), 1);
}

}  // namespace kerbside::keys
