#pragma once
// A headless engine on the Bullet world over the fixture content, in a scene with
// a controller and nothing physical: the stage the physics tests build on.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"

inline std::unique_ptr<engine::Engine> physics_engine() {
  engine::Registry::instance().reset_statics();
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/content";
  h.physics = true;
  auto e = engine::make_headless_engine(h);
  e->load_scene_now("Second");
  return e;
}
