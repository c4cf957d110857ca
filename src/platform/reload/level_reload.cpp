#include "platform/reload/level_reload.h"

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/physics/chase_camera.h"
#include "platform/render/render_components.h"

namespace engine {

namespace {

// What a camera shows: a chase camera its view (it follows the vehicle, which
// starts again), any other camera where it stands.
struct CameraView {
  std::string path;
  bool chase = false;
  int view = ChaseCamera::kChase;  // chase, high chase or top
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

std::vector<CameraView> camera_views(Scene& scene) {
  std::vector<CameraView> views;
  for (Camera* c : scene.all<Camera>()) {
    GameObject& o = c->game_object();
    const auto* chase = o.get<ChaseCamera>();
    views.push_back({o.path(), chase != nullptr, chase ? chase->view : ChaseCamera::kChase,
                     o.position(), o.rotation()});
  }
  return views;
}

void restore(Scene& scene, const std::vector<CameraView>& views) {
  for (const CameraView& v : views) {
    GameObject* o = scene.find_path(v.path);
    if (!o) continue;
    if (!v.chase) {
      o->set_position(v.position);
      o->set_rotation(v.rotation);
    } else if (auto* chase = o->get<ChaseCamera>()) {
      // Round the camera's views to the one it had (each step a cut, not a glide).
      for (int i = 0; i < 3 && chase->view != v.view; ++i) chase->NextView();
    }
  }
}

std::string first_line(const std::string& s) {
  return s.substr(0, s.find('\n'));
}

}  // namespace

namespace {

bool reload_now(Engine& engine) {
  Scene* running = engine.scene();
  if (!running) return false;
  std::unique_ptr<Scene> next;
  try {
    next = engine.catalog().build_from_disk(engine, running->build_index());
  } catch (const SceneError& e) {
    const std::string why = first_line(e.what());
    engine.log().error("not reloaded: " + why);
    engine.notify(why, true);
    return false;
  }
  const std::vector<CameraView> views = camera_views(*running);
  const std::string name = running->name();
  engine.replace_scene(std::move(next));
  restore(*engine.scene(), views);
  engine.log().write("reloaded " + name + " from disk");
  engine.notify("Reloaded " + name + " from disk", false);
  return true;
}

}  // namespace

bool reload_from_disk(Engine& engine) {
  if (engine.rebuilds_held()) {
    // A launch the player started would end without its scene; the reload comes
    // once it is over, to the scene it opened.
    engine.log().write("reload waits for the launch under way");
    engine.after_holds([](Engine& e) { reload_now(e); });
    return false;
  }
  return reload_now(engine);
}

}  // namespace engine
