#pragma once
// The HUD's guide: an arrow that turns toward where the player has to go (the
// active bay, else the goal), with the distance under it, and a marker drawn over
// that spot when the camera sees it.
#include <glm/glm.hpp>
#include <string>

#include "platform/ui/ui.h"

namespace engine {

class GoalArrow : public Widget {
 public:
  static void describe(TypeBuilder<GoalArrow>& t);
  GameObject* from = nullptr;         // the vehicle
  std::string toward_tag = "Finish";  // objects with this tag are goals…
  std::string toward_type;            // …and so are objects carrying this component (bays)
  glm::vec4 arrow_color{1.0f, 0.75f, 0.1f, 1.0f};

  // Where the guide points on a window of `width` × `height` drawable pixels.
  struct View {
    bool target = false;     // an active goal exists
    float bearing = 0.0f;    // radians, clockwise from straight up the screen
    float distance = 0.0f;   // metres over the ground
    bool on_screen = false;  // the target is in front of the camera and in the picture
    glm::vec2 screen{0.0f};  // where, in pixels from the top left
  };
  View view(int width, int height);

  // The nearest active goal, or null.
  GameObject* target();
};

}  // namespace engine
