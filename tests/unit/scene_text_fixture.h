#pragma once
// A test's scene written inline as scene-file JSON, built on a headless engine with
// the fixture components (not loaded as the engine's scene: no frames run).
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"

class SceneTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::HeadlessOptions h;
    h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/content";
    eng_ = engine::make_headless_engine(h);
  }
  std::unique_ptr<engine::Scene> build(const std::string& json) {
    return engine::build_scene(*eng_, engine::parse_scene_text(json, "test.json"), "test.json",
                               "Test", 0);
  }
  std::unique_ptr<engine::Engine> eng_;
};
