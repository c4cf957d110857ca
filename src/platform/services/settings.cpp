#include "platform/services/settings.h"

namespace engine {

Settings::Settings(std::unique_ptr<SettingsBacking> backing)
    : backing_(backing ? std::move(backing) : std::make_unique<MemoryBacking>()) {
  for (auto& [key, value] : backing_->load_all()) {
    Slot& slot = slots_[resolve(key)];
    slot.value = value;
    slot.present = true;
  }
  for (auto& note : backing_->opening_notes()) report(std::move(note), true);
}

Settings::~Settings() {
  if (!unsaved_.empty()) {
    reporter_ = nullptr;  // whoever listened may be gone already
    save_unsaved();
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

void Settings::set(Key key, std::int32_t value) {
  Slot& slot = slots_[key];
  slot.value = value;
  slot.present = true;
  if (!slot.unsaved) {
    slot.unsaved = true;
    unsaved_.push_back(key);
  }
  save_unsaved();
}

// Oldest first, and stop at the first refusal: the store keeps the order the game
// wrote in, so a later value never lands while an earlier one is missing.
void Settings::save_unsaved() {
  while (!unsaved_.empty()) {
    Slot& slot = slots_[unsaved_.front()];
    try {
      backing_->write(slot.key, slot.value);
    } catch (const std::exception& e) {
      if (problem_.empty())
        report(std::string("progress not saved: ") + e.what() +
                   "; playing on, and trying again at the next save",
               true);
      problem_ = e.what();
      return;
    }
    slot.unsaved = false;
    unsaved_.erase(unsaved_.begin());
  }
  if (!problem_.empty()) {
    problem_.clear();
    report("progress saved again", false);
  }
}

bool Settings::saved(std::string_view key) const {
  auto it = index_.find(key);
  return it != index_.end() && slots_[it->second].present && !slots_[it->second].unsaved;
}

void Settings::report(std::string line, bool trouble) {
  if (reporter_)
    reporter_(line, trouble);
  else
    held_.emplace_back(std::move(line), trouble);
}

void Settings::set_reporter(Reporter reporter) {
  reporter_ = std::move(reporter);
  if (!reporter_) return;
  for (auto& [line, trouble] : held_) reporter_(line, trouble);
  held_.clear();
}

void Settings::set(std::string_view key, std::int32_t value) {
  set(resolve(key), value);
}

}  // namespace engine
