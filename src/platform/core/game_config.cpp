/*
 * Fills a string table from a flat JSON object and answers lookups from it; a repeated load adds
 * to the table, replacing values whose keys recur.
 */
#include "platform/core/game_config.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/registry.h"
#include "platform/core/scene_catalog.h"

namespace engine {

void GameConfig::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) return;
  std::stringstream s;
  s << in.rdbuf();
  const Json doc = parse_scene_text(s.str(), path);
  if (!doc.is_object()) throw SceneError(path + ": expected an object of \"key\": \"value\"");
  for (auto& [k, v] : doc.items()) {
    if (!v.is_string()) throw SceneError(path + ": " + k + ": expected a string");
    values_[k] = v.get<std::string>();
  }
}

const std::string& GameConfig::text(const std::string& key) const {
  // Static, so the reference returned for an absent key stays valid after the call.
  static const std::string none;
  auto it = values_.find(key);
  return it == values_.end() ? none : it->second;
}

}  // namespace engine
