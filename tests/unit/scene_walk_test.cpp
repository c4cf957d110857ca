// The 3D view's walk over a scene: what it finds (the first enabled camera, the
// first directional light as the sun, the lamps, the enabled renderers of active
// objects), where (world poses composed down the tree), and the lamps it keeps.
#include "platform/render/scene_walk.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"
#include "platform/render/render_components.h"

namespace {

using engine::SceneWalk;

std::unique_ptr<engine::Engine> make_engine() {
  engine::Registry::instance().reset_statics();
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/content";
  return engine::make_headless_engine(h);
}

glm::quat turn_y(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

void expect_near(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-4f) << a.x << " " << a.y << " " << a.z;
}

TEST(SceneWalk, FindsWhatIsActiveAndEnabledWithItsWorldPose) {
  auto e = make_engine();
  engine::Scene scene(*e, "Walk", -1);
  // A parent turned a quarter about y: its child 2 m along its +z lies 2 m along +x.
  auto& parent = scene.add_object("Parent");
  parent.set_local_position({10, 0, 0});
  parent.set_local_rotation(turn_y(90));
  auto& child = parent.add_child("Child");
  child.set_local_position({0, 1, 2});
  auto& drawn = child.add<engine::Renderer>();
  auto& off = parent.add_child("Off").add<engine::Renderer>();
  off.set_enabled(false);
  auto& hidden = parent.add_child("Hidden");
  hidden.add<engine::Renderer>();
  hidden.add_child("UnderHidden").add<engine::Renderer>();
  hidden.set_active(false);
  // Components a scene file makes come through the registry (each knows its type);
  // the walk tells them apart the same way, the first time and every time after.
  auto& registered = scene.add_object("Registered");
  const auto& types = engine::Registry::instance();
  auto& from_file = static_cast<engine::Renderer&>(
      registered.add_component(types.create(*types.find("Renderer"))));
  registered.add_component(types.create(*types.find("Fog")));

  auto& first_camera = scene.add_object("Camera");
  first_camera.set_local_position({0, 5, -10});
  first_camera.add<engine::Camera>();
  scene.add_object("Second camera").add<engine::Camera>();

  auto& sun = scene.add_object("Sun").add<engine::Light>();
  sun.kind = engine::Light::Kind::directional;
  sun.intensity = 2.0f;
  sun.color = {0.5f, 0.5f, 0.5f, 1.0f};
  auto& later_sun = scene.add_object("Moon").add<engine::Light>();
  later_sun.kind = engine::Light::Kind::directional;
  auto& lamp_object = child.add_child("Lamp");
  auto& lamp = lamp_object.add<engine::Light>();
  lamp.kind = engine::Light::Kind::spot;
  lamp.range = 7.0f;

  SceneWalk w;
  w.walk(scene);
  ASSERT_EQ(w.renderers.size(), 2u);
  EXPECT_EQ(w.renderers[0].renderer, &drawn);
  EXPECT_EQ(w.renderers[1].renderer, &from_file);
  expect_near(w.renderers[0].pos, {12, 1, 0});
  expect_near(w.renderers[0].rot * glm::vec3(0, 0, 1), {1, 0, 0});

  ASSERT_NE(w.camera, nullptr);
  EXPECT_EQ(&w.camera->game_object(), &first_camera);
  expect_near(w.camera_pos, {0, 5, -10});

  ASSERT_TRUE(w.have_sun);
  expect_near(w.sun.color, glm::vec3(1.0f));  // colour times intensity; the moon is not it
  ASSERT_EQ(w.locals.size(), 1u);
  expect_near(glm::vec3(w.locals[0].pos), {12, 1, 0});
  EXPECT_FLOAT_EQ(w.locals[0].pos.w, 7.0f);
  EXPECT_FLOAT_EQ(w.locals[0].color.w, 1.0f);  // a spot
  expect_near(glm::vec3(w.locals[0].dir), {1, 0, 0});

  // A second walk starts afresh.
  lamp.set_enabled(false);
  first_camera.set_active(false);
  w.walk(scene);
  EXPECT_TRUE(w.locals.empty());
  ASSERT_NE(w.camera, nullptr);
  EXPECT_EQ(w.camera->game_object().name(), "Second camera");
  ASSERT_EQ(w.renderers.size(), 2u);
  EXPECT_EQ(w.renderers[1].renderer, &from_file);
}

TEST(SceneWalk, KeepsTheNearestLampsNearestFirst) {
  SceneWalk w;
  for (float x : {9.0f, 1.0f, 5.0f, 3.0f, 1.0f})
    w.locals.push_back({glm::vec4(x, 0, 0, 10), glm::vec4(x), glm::vec4(0), 0.0f});
  w.nearest_lights(glm::vec3(0.0f), 3);
  ASSERT_EQ(w.locals.size(), 3u);
  EXPECT_FLOAT_EQ(w.locals[0].distance, 1.0f);
  EXPECT_FLOAT_EQ(w.locals[1].distance, 1.0f);
  EXPECT_FLOAT_EQ(w.locals[2].distance, 3.0f);
  w.nearest_lights(glm::vec3(0.0f), 8);  // fewer than the most: all kept
  EXPECT_EQ(w.locals.size(), 3u);
}

// The camera looks along its +z: a point ahead of it lands in front of GL's
// camera (negative z in view space), one to its right on +x.
TEST(SceneWalk, TheViewLooksAlongTheCamerasForward) {
  const glm::vec3 eye(3, 2, 1);
  const glm::quat rot = turn_y(90);  // facing +x
  const glm::mat4 view = engine::camera_view(eye, rot);
  const glm::vec4 ahead = view * glm::vec4(eye + glm::vec3(5, 0, 0), 1.0f);
  expect_near(glm::vec3(ahead), {0, 0, -5});
  const glm::vec3 right = rot * glm::vec3(1, 0, 0);
  const glm::vec4 to_right = view * glm::vec4(eye + right * 2.0f, 1.0f);
  expect_near(glm::vec3(to_right), {2, 0, 0});
  const glm::vec4 above = view * glm::vec4(eye + glm::vec3(0, 1, 0), 1.0f);
  expect_near(glm::vec3(above), {0, 1, 0});
}

}  // namespace
