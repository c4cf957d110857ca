// libFuzzer target: any bytes as a level file, through what a scene's "level" entry
// does with one (read the lines, place the pieces, link them), then the scene built
// from the pieces' objects. A level must be refused with a SceneError naming its
// line, or make a scene: no crash, no other exception, no sanitizer report, no
// runaway memory or time.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_builder.h"
#include "platform/headless/headless_runtime.h"
#include "platform/levels/level_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto engine = [] {
    engine::HeadlessOptions h;
    h.content_dir = std::string(KERBSIDE_SOURCE_DIR) + "/content";
    return engine::make_headless_engine(h);
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    levels::BuiltLevel level = levels::build_level(text, "levels/fuzz.level", "Level");
    engine::Json doc = engine::Json::object();
    doc["materials"] = std::move(level.materials);
    doc["objects"] = engine::Json::array();
    doc["objects"].push_back({{"name", "Level"}, {"children", std::move(level.objects)}});
    engine::build_expanded_scene(*engine, doc, "fuzz.json", "Fuzz", 0);
  } catch (const engine::SceneError&) {
  }
  return 0;
}
