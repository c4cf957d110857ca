#include "platform/services/settings.h"

namespace engine {

Settings::Settings(std::unique_ptr<SettingsBacking> backing)
    : backing_(backing ? std::move(backing) : std::make_unique<MemoryBacking>()) {
  for (auto& [key, value] : backing_->load_all()) {
    Slot& slot = slots_[resolve(key)];
    slot.value = value;
    slot.present = true;
  }
}

Settings::Key Settings::resolve(std::string_view key) {
  if (auto it = index_.find(key); it != index_.end()) return it->second;
  const auto k = static_cast<Key>(slots_.size());
  slots_.push_back(Slot{std::string(key)});
  index_.emplace(slots_.back().key, k);
  return k;
}

// Reading by name does not add a slot: code that probes many names (a debug
// overlay, a scenario) should not grow the table.
std::int32_t Settings::get(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? 0 : slots_[it->second].value;
}

bool Settings::has(std::string_view key) const {
  auto it = index_.find(key);
  return it != index_.end() && slots_[it->second].present;
}

// Disk first: if the write throws, memory still says what the file says.
void Settings::set(Key key, std::int32_t value) {
  Slot& slot = slots_[key];
  backing_->write(slot.key, value);
  slot.value = value;
  slot.present = true;
}

void Settings::set(std::string_view key, std::int32_t value) {
  set(resolve(key), value);
}

}  // namespace engine
