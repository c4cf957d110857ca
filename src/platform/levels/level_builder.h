#pragma once
// Turns level files into scene objects. A scene file includes a level with a
// "level" key on an object entry, after templates are expanded:
//
//   {"repeat": "1..40", "name": "Lvl{N}", "active": false, "level": "parking/{N}"}
//
// reads content/levels/parking/07.level (a number is written with two digits;
// "driving/town" reads driving/town.level) and appends the level's objects to the
// entry's children. Materials the pieces draw with are added to the scene's
// materials where the scene does not define them itself.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/registry.h"
#include "platform/levels/level_text.h"

namespace levels {

using engine::Json;

struct BuiltLevel {
  LevelText text;
  // The `start` line's pose: ground position and heading (degrees); none without one.
  bool has_start = false;
  glm::vec3 start{0.0f};
  float start_heading = 0.0f;
  Json objects = Json::array();  // children of the level's group
  Json materials = Json::object();
};

// `base_path` is the scene path of the level's group ("Levels/Lvl7"), which bay
// links are written against. Throws SceneError "FILE:LINE: piece: fault".
BuiltLevel build_level(const std::string& text, const std::string& file,
                       const std::string& base_path);

// "parking/7" → "levels/parking/07.level" (relative to the content folder).
std::string level_file(const std::string& ref);

// Replaces every "level" key of `doc`'s objects by the level's objects; the
// message of a bad level names the scene file, the object and the level's line.
// Then every "start_of" key ("parking/7") places its object at that level's start,
// its own position added as an offset (the vehicle's drop height), turned to the
// start's heading, with a LevelStart naming the level.
void include_levels(Json& doc, const std::string& content_dir, const std::string& scene_file);

}  // namespace levels
