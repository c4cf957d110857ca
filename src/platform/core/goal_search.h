#pragma once
// Where the player has to go next: the nearest active object that is a goal (by its
// tag) or a bay (by a component it carries). The HUD's arrow points at it and the
// top view frames it.
#include <glm/glm.hpp>
#include <string>

namespace engine {

class GameObject;
class Scene;

// Depth first through what is active only: an inactive level, bay or goal is skipped
// whole. Distance is over the ground (x and z). Null when there is none.
GameObject* nearest_goal(Scene& scene, const glm::vec3& from, const std::string& tag,
                         const std::string& type);

// The nearest active object carrying an enabled component of `type`, or null.
GameObject* nearest_enabled(Scene& scene, const glm::vec3& from, const std::string& type);

}  // namespace engine
