#pragma once
// What the 3D view draws from, found in one walk over a scene's active objects:
// the camera, the lights and the renderers, each with its world pose. No GL here:
// the renderer's passes start from this.
#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <utility>
#include <vector>

namespace engine {

class Scene;
class Camera;
class Renderer;
class Component;
struct TypeInfo;

struct SceneWalk {
  // A point or spot light: position and range, colour times intensity (w 1 for a
  // spot), the way it points.
  struct Local {
    glm::vec4 pos, color, dir;
    float distance = 0.0f;  // from the eye, once nearest_lights has run
  };
  struct Sun {
    glm::vec3 dir{0, -1, 0}, color{0.0f};
  };
  struct Found {
    Renderer* renderer;
    glm::vec3 pos;
    glm::quat rot;
  };

  Camera* camera = nullptr;  // the first enabled one; null: nothing to look through
  glm::vec3 camera_pos{0.0f};
  glm::quat camera_rot{1.0f, 0.0f, 0.0f, 0.0f};
  bool have_sun = false;  // the first enabled directional light is the sun
  Sun sun;
  std::vector<Local> locals;
  std::vector<Found> renderers;  // enabled ones, in the scene's order

  // Walks `scene` again (what was found before is cleared, its storage kept).
  void walk(Scene& scene);
  // Keeps the `max` local lights nearest to `eye`, nearest first (ties in the
  // scene's order).
  void nearest_lights(const glm::vec3& eye, std::size_t max);

  // What a component is to the view (worked out once per registered type: a
  // frame meets thousands of components of a few types).
  enum class Kind { other, renderer, light, camera };
  Kind kind_of(Component& c);

 private:
  std::vector<std::pair<const TypeInfo*, Kind>> kinds_;
};

// The view matrix of a camera at `pos` turned by `rot`: it looks along its +z with
// +y up and +x to the right of the picture (the scenes are laid out that way),
// which mirrors GL's right-handed view.
glm::mat4 camera_view(const glm::vec3& pos, const glm::quat& rot);

}  // namespace engine
