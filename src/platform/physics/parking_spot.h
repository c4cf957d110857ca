#pragma once
// A marked spot to park in: the volume on its object (a trigger collider) is
// switched on only while the player's vehicle stands parked in the spot, so a
// touch from outside is no arrival. Parked means the whole footprint of the body
// that must park (the vehicle, or the trailer it pulls) lies within the spot's
// lines, its heading lies along the spot within `tolerance`, and it moves no
// faster than `speed`. Each side's state is kept for the lines' paint.
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace engine {

class GameObject;
class Rigidbody;

class ParkingSpot : public Component {
 public:
  static void describe(TypeBuilder<ParkingSpot>& t);

  // The spot, in this object's frame: its middle on the ground and its size, w
  // across (x) and l along (z, towards the far end).
  glm::vec3 center{0.0f};
  float w = 3.0f, l = 6.0f;
  // Which way round: 0 either way, 1 nose towards the far end, -1 backed in (the
  // tail towards the far end). A spot wider than long is parked along its width,
  // either way round.
  int way = 0;
  float tolerance = 12.0f;  // degrees off the spot's axis
  float speed = 1.0f;       // m/s: walking pace
  bool trailer = false;     // the trailer the vehicle pulls must park, not the vehicle

  // Read back each frame.
  bool left = false, right = false, back = false, front = false;  // that side is inside
  bool aligned = false, slow = false, parked = false;

  void on_enable() override;
  void update(float dt) override;

  // The body whose footprint counts, found again when it is gone.
  GameObject* body() const { return body_; }

 private:
  void find_body();
  GameObject* body_ = nullptr;
  GameObject* vehicle_ = nullptr;
};

}  // namespace engine
