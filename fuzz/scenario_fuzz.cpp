// libFuzzer target: any bytes as a scenario file, run on the fixture content with
// settings in memory and a frame budget. Every line either runs or is refused
// with FILE:LINE; nothing crashes or trips a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/headless/scenario_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const engine::ScenarioOptions options = [] {
    engine::ScenarioOptions o;
    o.content_dir = std::string(KERBSIDE_SOURCE_DIR) + "/tests/fixtures/content";
    o.memory_settings = true;
    o.frame_budget = 600;
    return o;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::run_scenario_text(text, "fuzz.scn", options);
  return 0;
}
