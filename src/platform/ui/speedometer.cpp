#include "platform/ui/speedometer.h"

#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widget_describe.h"

namespace engine {

namespace {
constexpr float kSmoothing = 0.25f;  // seconds: physics steps and frames do not beat in the number
constexpr float kGearSpeed = 0.3f;   // m/s: slower than this the gear stays as it was
// m/s: a move between two frames faster than this is the vehicle being put somewhere
// (a level's start pose, a restart), not driven there: the quickest vehicle tops out
// near 26 m/s. Read as speed, the jump showed some 30 km/h on a standing pickup.
constexpr float kPlaced = 80.0f;
}  // namespace

void Speedometer::describe(TypeBuilder<Speedometer>& t) {
  describe_widget(t);
  t.field("text", &Speedometer::text)
      .field("font_size", &Speedometer::font_size)
      .field("text_color", &Speedometer::text_color)
      .field("align", &Speedometer::align)
      .field("vehicle", &Speedometer::vehicle)
      .field("gear", &Speedometer::gear);
}
KERB_COMPONENT(Speedometer)

void Speedometer::on_enable() {
  Widget::on_enable();
  have_last_ = false;
  speed_ = 0.0f;
  show(0, reverse_);
}

void Speedometer::update(float dt) {
  if (!vehicle || dt <= 0.0f) return;  // paused: the reading holds
  // Where the vehicle is drawn (between its last two physics steps), not where the
  // last step left it: frames and steps do not come in step, so a frame may see
  // no step or two, and the reading would flicker a km/h either side.
  glm::vec3 now = vehicle->position();
  glm::quat turned;
  if (PhysicsWorld* physics = engine().physics())
    physics->drawn_pose(*vehicle, engine().step_fraction(), now, turned);
  if (!have_last_) {
    last_ = now;
    have_last_ = true;
    return;
  }
  glm::vec3 moved = now - last_;
  last_ = now;
  moved.y = 0.0f;
  if (glm::length(moved) / dt > kPlaced) return;  // put there: measure from here on
  const float along = glm::dot(moved, vehicle->forward());
  const float raw = glm::length(moved) / dt * (along < 0.0f ? -1.0f : 1.0f);
  speed_ += (raw - speed_) * std::min(1.0f, dt / kSmoothing);
  if (speed_ > kGearSpeed) reverse_ = false;
  if (speed_ < -kGearSpeed) reverse_ = true;
  show(static_cast<int>(std::lround(std::abs(speed_) * 3.6f)), reverse_);
}

void Speedometer::show(int kmh, bool reverse) {
  if (kmh != shown_kmh_) {
    shown_kmh_ = kmh;
    text = std::to_string(kmh) + " km/h";
  }
  // shown_reverse_ starts true and reverse_ false, so the first "D" gets written.
  if (gear && reverse != shown_reverse_) {
    shown_reverse_ = reverse;
    if (auto* g = gear->get<Text>()) g->text = reverse ? "R" : "D";
  }
}

}  // namespace engine
