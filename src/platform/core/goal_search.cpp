/*
 * Walks the active part of the scene tree depth first and keeps the closest object that a caller's
 * test accepts. Both public searches share that walk and differ only in their test.
 */
#include "platform/core/goal_search.h"

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace engine {

namespace {

template <class F>
void each_active(GameObject& o, F& f) {
  f(o);
  // Checking the child's own flag is enough, since the walk only gets here through active parents.
  for (auto& child : o.children())
    if (child->active_self()) each_active(*child, f);
}

}  // namespace

namespace {

// The active object nearest `from` over the ground that `is` picks, or null.
template <class Pick>
GameObject* nearest_where(Scene& scene, const glm::vec3& from, Pick is) {
  GameObject* best = nullptr;
  float best_d = 0.0f;
  auto consider = [&](GameObject& o) {
    if (!is(o)) return;
    const glm::vec3 d = o.position() - from;
    // Squared distance orders the same as the true one, without a root: offsets 3 and 4 give 25,
    // whatever the height difference.
    const float dist = d.x * d.x + d.z * d.z;
    // Strictly less, so of two equally near objects the first one walked stays.
    if (!best || dist < best_d) {
      best = &o;
      best_d = dist;
    }
  };
  for (auto& top : scene.root().children())
    if (top->active_self()) each_active(*top, consider);
  return best;
}

}  // namespace

GameObject* nearest_goal(Scene& scene, const glm::vec3& from, const std::string& tag,
                         const std::string& type) {
  return nearest_where(scene, from, [&](GameObject& o) {
    // An empty tag must not count, or it would match every untagged object.
    if (!tag.empty() && o.compare_tag(tag)) return true;
    if (!type.empty())
      for (auto& c : o.components())
        if (c->type() && c->type()->name == type) return true;
    return false;
  });
}

GameObject* nearest_enabled(Scene& scene, const glm::vec3& from, const std::string& type) {
  return nearest_where(scene, from, [&](GameObject& o) {
    for (auto& c : o.components())
      if (c->enabled() && c->type() && c->type()->name == type) return true;
    return false;
  });
}

}  // namespace engine
