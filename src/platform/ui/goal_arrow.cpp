#include "platform/ui/goal_arrow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/render_components.h"
#include "platform/ui/widget_describe.h"

namespace engine {

void GoalArrow::describe(TypeBuilder<GoalArrow>& t) {
  describe_widget(t);
  t.field("from", &GoalArrow::from)
      .field("toward_tag", &GoalArrow::toward_tag)
      .field("toward_type", &GoalArrow::toward_type)
      .field("arrow_color", &GoalArrow::arrow_color);
}
KERB_COMPONENT(GoalArrow)

namespace {

// Depth first through what is active: inactive levels, bays and goals are skipped
// whole, and nothing is kept between frames that an unload could leave behind.
template <class F>
void each_active(GameObject& o, F& f) {
  f(o);
  for (auto& child : o.children())
    if (child->active_self()) each_active(*child, f);
}

}  // namespace

GameObject* GoalArrow::target() {
  if (!from) return nullptr;
  const glm::vec3 here = from->position();
  GameObject* best = nullptr;
  float best_d = 0.0f;
  auto consider = [&](GameObject& o) {
    bool goal = !toward_tag.empty() && o.compare_tag(toward_tag);
    if (!goal && !toward_type.empty())
      for (auto& c : o.components())
        if (c->type() && c->type()->name == toward_type) goal = true;
    if (!goal) return;
    const glm::vec3 d = o.position() - here;
    const float dist = d.x * d.x + d.z * d.z;
    if (!best || dist < best_d) {
      best = &o;
      best_d = dist;
    }
  };
  for (auto& top : scene().root().children())
    if (top->active_self()) each_active(*top, consider);
  return best;
}

GoalArrow::View GoalArrow::view(int width, int height) {
  View v;
  GameObject* goal = target();
  if (!goal) return v;
  v.target = true;
  const glm::vec3 here = from->position(), there = goal->position();
  v.distance = glm::length(glm::vec2(there.x - here.x, there.z - here.z));

  // Bearing as the player sees it: against the camera's view over the ground, else
  // the vehicle's own heading.
  Camera* camera = nullptr;
  for (Camera* c : scene().all<Camera>())
    if (c->active_and_enabled()) {
      camera = c;
      break;
    }
  const glm::quat rot = camera ? camera->game_object().rotation() : from->rotation();
  glm::vec3 fwd = rot * glm::vec3(0, 0, 1), right = rot * glm::vec3(1, 0, 0);
  fwd.y = right.y = 0.0f;
  const glm::vec3 to = there - here;
  if (glm::length(fwd) > 1e-4f && glm::length(right) > 1e-4f)
    v.bearing = std::atan2(glm::dot(to, glm::normalize(right)), glm::dot(to, glm::normalize(fwd)));
  if (!camera) return v;

  // Over the goal: projected as the renderer projects (the camera looks along +z,
  // +x to the right of the picture).
  const glm::vec3 eye = camera->game_object().position();
  const glm::vec3 d = there + glm::vec3(0, 2.5f, 0) - eye;
  const glm::vec3 cf = rot * glm::vec3(0, 0, 1), cr = rot * glm::vec3(1, 0, 0),
                  cu = rot * glm::vec3(0, 1, 0);
  const float depth = glm::dot(d, cf);
  if (depth <= camera->near_plane) return v;
  const float t = std::tan(glm::radians(std::clamp(camera->fov, 5.0f, 170.0f)) * 0.5f);
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
  const float nx = glm::dot(d, cr) / (depth * t * aspect), ny = glm::dot(d, cu) / (depth * t);
  v.screen = {(nx * 0.5f + 0.5f) * static_cast<float>(width),
              (0.5f - ny * 0.5f) * static_cast<float>(height)};
  v.on_screen = std::abs(nx) < 0.95f && std::abs(ny) < 0.95f;
  return v;
}

}  // namespace engine
