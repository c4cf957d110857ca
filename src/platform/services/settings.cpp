// TEMPORARY (replaced by the settings store work)
#include "platform/services/settings.h"
namespace engine {
Settings::Settings(std::unique_ptr<SettingsBacking> backing) : backing_(std::move(backing)) {
  for (auto& [k, v] : backing_->load_all()) { Key key = resolve(k); slots_[key].value = v; slots_[key].present = true; }
}
Settings::Key Settings::resolve(std::string_view key) {
  auto it = index_.find(std::string(key));
  if (it != index_.end()) return it->second;
  Key k = static_cast<Key>(slots_.size());
  slots_.push_back({std::string(key)});
  index_.emplace(std::string(key), k);
  return k;
}
std::int32_t Settings::get(std::string_view key) { return get(resolve(key)); }
bool Settings::has(std::string_view key) const { auto it = index_.find(std::string(key)); return it != index_.end() && slots_[it->second].present; }
void Settings::set(Key key, std::int32_t value) { backing_->write(slots_[key].key, value); slots_[key].value = value; slots_[key].present = true; }
void Settings::set(std::string_view key, std::int32_t value) { set(resolve(key), value); }
}
