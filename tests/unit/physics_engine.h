#pragma once
// A headless engine on the Bullet world over the fixture content, in a scene with
// a controller and nothing physical: the stage the physics tests build on.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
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

// An object's world pose appended as seven floats (position, then rotation w x y z),
// for comparing runs bit for bit.
inline void append_pose(std::vector<float>& out, const engine::GameObject& o) {
  const glm::vec3 p = o.position();
  const glm::quat q = o.rotation();
  out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
}
