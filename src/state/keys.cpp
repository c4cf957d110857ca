/*
 * Spells the stored settings' names in one place, so that marking a level completed and checking
 * the next level's lock use the same key.
 */
#include "state/keys.h"

#include "platform/core/game_object.h"

namespace kerbside::keys {

std::string level(int n) {
  return "level" + std::to_string(n);
}
std::string bike(int n) {
  return "bike" + std::to_string(n);
}

LevelKeys resolve_level_keys(engine::Settings& settings) {
  LevelKeys k{};
  for (int n = kFirstLevel; n <= kLastLevel; ++n) k[n] = settings.resolve(level(n));
  return k;
}

void mark_completed(engine::Settings& settings, int level_number) {
  settings.set(level(level_number), 1);
}

void open_locks(const engine::Settings& settings, const LevelKeys& keys,
                const std::vector<engine::GameObject*>& locks, int first, int last) {
  // Lock 5 reads keys[4], the key "level4", so first must be above kFirstLevel to land on a
  // resolved key, and locks must reach index last.
  for (int n = first; n <= last; ++n) {
    engine::GameObject* lock = locks[n];
    if (lock->active_self() && settings.get(keys[n - 1]) == 1) lock->set_active(false);
  }
}

}  // namespace kerbside::keys
