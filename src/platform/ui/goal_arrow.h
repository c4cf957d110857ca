#pragma once
// The HUD's guide: an arrow that turns toward where the player has to go (the
// active bay, else the goal), with the distance under it, and a marker drawn over
// that spot when the camera sees it. On a course laid as a road (CoursePoint
// objects along its middle) the arrow follows the road to the goal: it points at
// the road a little ahead and the distance is what is left to drive along it.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/game_names.h"
#include "platform/ui/ui.h"

namespace engine {

// A point on the middle of a course's road; `order` counts from the start.
class CoursePoint : public Component {
 public:
  static void describe(TypeBuilder<CoursePoint>& t);
  int order = 0;
};

class GoalArrow : public Widget {
 public:
  static void describe(TypeBuilder<GoalArrow>& t);
  GameObject* from = nullptr;                      // the vehicle
  std::string toward_tag = game_names().goal_tag;  // objects with this tag are goals…
  std::string toward_type;  // …and so are objects carrying this component (bays)
  // Objects carrying this component, while it is enabled on one, come before any
  // goal: the arrow points at the nearest of them (the next gate on the way).
  std::string first_type;
  glm::vec4 arrow_color{1.0f, 0.75f, 0.1f, 1.0f};
  std::vector<GameObject*> hide_under;  // panels that, while shown, put the guide away
  float look_along = 15.0f;             // m ahead along the road the arrow points at

  // Where the guide points on a window of `width` × `height` drawable pixels.
  struct View {
    bool target = false;     // an active goal exists
    float bearing = 0.0f;    // radians, clockwise from straight up the screen
    float distance = 0.0f;   // metres over the ground (along the road on a course)
    bool on_screen = false;  // the target is in front of the camera and in the picture
    glm::vec2 screen{0.0f};  // where, in pixels from the top left
    glm::vec3 aim{0.0f};     // the world point the arrow turns toward
  };
  View view(int width, int height);

  // The nearest active goal, or null.
  GameObject* target();
  // One of the hide_under panels is shown.
  bool hidden() const;

 private:
  // On a course: the point `look_along` ahead of the vehicle along the road and the
  // distance left to `goal` along it. False where there is no course, and near the
  // goal or past where it sits along the road, where the way is straight to it.
  bool along_course(const glm::vec3& here, const glm::vec3& goal, glm::vec3& aim, float& distance);
};

}  // namespace engine
