#pragma once
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace engine {

class GameObject;

// A loose load that starts on its carrier: whenever it is switched on or the
// carrier is placed by code, it is put on its seat there, at rest. It is not held
// there afterwards; it rides on friction alone.
class Carried : public Component {
 public:
  static void describe(TypeBuilder<Carried>& t);
  bool shapes_physics() const override { return true; }
  GameObject* carrier = nullptr;
  glm::vec3 seat{0.0f};  // in the carrier's frame
};

}  // namespace engine
