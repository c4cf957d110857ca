// libFuzzer target: any bytes as a scene file, through the same steps as a catalog
// load (parse, expand, scene-file hooks, build). The loader must refuse what it cannot
// build with a SceneError and nothing else: no crash, no other exception, no
// sanitizer report, no runaway memory.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_builder.h"
#include "platform/core/scene_catalog.h"
#include "platform/core/scene_template.h"
#include "platform/core/scene_text.h"
#include "platform/headless/headless_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto engine = [] {
    engine::HeadlessOptions h;
    h.content_dir = std::string(KERBSIDE_SOURCE_DIR) + "/content";
    return engine::make_headless_engine(h);
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    engine::Json doc = engine::parse_scene_text(text, "fuzz.json");
    engine::expand_templates(doc, "fuzz.json");
    // What the catalog runs next: level files named by "level" entries.
    for (auto& hook : engine::scene_file_hooks())
      hook(doc, engine->catalog().content_dir(), "fuzz.json");
    engine::build_expanded_scene(*engine, doc, "fuzz.json", "Fuzz", 0);
  } catch (const engine::SceneError&) {
  }
  return 0;
}
