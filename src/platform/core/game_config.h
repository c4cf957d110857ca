#pragma once
// Game settings that ship with the content (content/game.json): values a player or a
// publisher may change without rebuilding, such as the web addresses the menu opens.
#include <map>
#include <string>

namespace engine {

class GameConfig {
 public:
  // Reads a flat JSON object of strings; throws SceneError on a malformed file.
  // A missing file leaves the config empty.
  void load(const std::string& path);
  // The value, or "" when absent.
  const std::string& text(const std::string& key) const;
  void set(const std::string& key, std::string value) { values_[key] = std::move(value); }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace engine
