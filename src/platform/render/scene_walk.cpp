/*
 * Flattens a scene's active objects into the lists a frame is drawn from, carrying each parent's
 * world pose down a depth-first recursion. walk clears the last results and starts visit on the
 * top objects; visit asks kind_of what each component is and files it as a renderer, a light or
 * the camera. nearest_lights trims what walk gathered, so it has to run after it. The type cache
 * behind kind_of outlives the walks.
 */
#include "platform/render/scene_walk.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/render/render_components.h"

namespace engine {

namespace {

// World transforms are built on the way down (not from each object up its parent
// chain).
void visit(SceneWalk& w, GameObject& o, const glm::vec3& parent_pos, const glm::quat& parent_rot) {
  // Turn first, then shift: a child at (0, 0, 2) under a parent at (5, 0, 0) turned 90° about y
  // lands at (7, 0, 0).
  const glm::vec3 pos = parent_pos + parent_rot * o.local_position();
  const glm::quat rot = parent_rot * o.local_rotation();
  for (auto& c : o.components()) {
    Component* comp = c.get();
    const SceneWalk::Kind kind = w.kind_of(*comp);
    if (kind == SceneWalk::Kind::renderer) {
      auto* r = static_cast<Renderer*>(comp);
      if (r->enabled()) w.renderers.push_back({r, pos, rot});
    } else if (kind == SceneWalk::Kind::light) {
      auto* l = static_cast<Light*>(comp);
      if (!l->enabled()) continue;
      const glm::vec3 color = glm::vec3(l->color) * l->intensity;
      const glm::vec3 dir = glm::normalize(rot * glm::vec3(0, 0, 1));
      if (l->kind == Light::Kind::directional) {
        if (w.have_sun) continue;  // the first one is the sun
        w.have_sun = true;
        w.sun = {dir, color};
      } else {
        // The reach is held at 0.01 or more, even when the range is zero or negative.
        w.locals.push_back({glm::vec4(pos, std::max(l->range, 0.01f)),
                            glm::vec4(color, l->kind == Light::Kind::spot ? 1.0f : 0.0f),
                            glm::vec4(dir, 0.0f), 0.0f});
      }
    } else if (kind == SceneWalk::Kind::camera) {
      auto* cam = static_cast<Camera*>(comp);
      if (!w.camera && cam->enabled()) {
        w.camera = cam;
        w.camera_pos = pos;
        w.camera_rot = rot;
      }
    }
  }
  // An inactive child takes its whole subtree out of the walk.
  for (auto& child : o.children())
    if (child->active_self()) visit(w, *child, pos, rot);
}

}  // namespace

SceneWalk::Kind SceneWalk::kind_of(Component& c) {
  const auto find = [&c] {
    if (dynamic_cast<Renderer*>(&c)) return Kind::renderer;
    if (dynamic_cast<Light*>(&c)) return Kind::light;
    if (dynamic_cast<Camera*>(&c)) return Kind::camera;
    return Kind::other;
  };
  const TypeInfo* type = c.type();
  // A null type can't be a cache key: unrelated components would share one entry, so these are
  // cast afresh each time.
  if (!type) return find();  // made in code, not through the registry
  for (const auto& [known, kind] : kinds_)
    if (known == type) return kind;
  kinds_.emplace_back(type, find());
  return kinds_.back().second;
}

void SceneWalk::walk(Scene& scene) {
  camera = nullptr;
  camera_pos = glm::vec3(0.0f);
  camera_rot = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  have_sun = false;
  sun = {};
  locals.clear();
  renderers.clear();
  for (auto& top : scene.root().children())
    if (top->active_self()) visit(*this, *top, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void SceneWalk::nearest_lights(const glm::vec3& eye, std::size_t max) {
  for (auto& l : locals) l.distance = glm::length(glm::vec3(l.pos) - eye);
  std::stable_sort(locals.begin(), locals.end(),
                   [](const Local& a, const Local& b) { return a.distance < b.distance; });
  if (locals.size() > max) locals.resize(max);
}

glm::mat4 camera_view(const glm::vec3& pos, const glm::quat& rot) {
  const glm::vec3 right = rot * glm::vec3(1, 0, 0), up = rot * glm::vec3(0, 1, 0),
                  fwd = rot * glm::vec3(0, 0, 1);
  glm::mat4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = right[i];
    view[i][1] = up[i];
    view[i][2] = -fwd[i];
  }
  // The axes are the rows of the turn, which inverts it, so the shift is the position measured
  // along each. An unturned camera at (0, 0, -5) puts the world origin at view z -5, in front of
  // it.
  view[3][0] = -glm::dot(right, pos);
  view[3][1] = -glm::dot(up, pos);
  view[3][2] = glm::dot(fwd, pos);
  return view;
}

}  // namespace engine
