#include "platform/ui/hit_feedback.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/render/render_components.h"

namespace engine {

void HitFeedback::describe(TypeBuilder<HitFeedback>& t) {
  t.field("hazard_tags", &HitFeedback::hazard_tags)
      .field("shake", &HitFeedback::shake)
      .field("shake_time", &HitFeedback::shake_time);
}
KERB_COMPONENT(HitFeedback)

bool HitFeedback::is_hazard(const std::string& tag) const {
  if (tag.empty()) return false;
  std::istringstream words(hazard_tags);
  for (std::string w; words >> w;)
    if (w == tag) return true;
  return false;
}

void HitFeedback::hit(GameObject& other) {
  if (!is_hazard(other.tag())) return;
  ++hits_;
  left_ = shake_time;
  // The hazard keeps the moment of the hit and draws its own flash from it, so
  // nothing here points at an object that may go away.
  if (auto* r = other.get<Renderer>()) r->flashed_at = engine().time().now();
  engine().audio().cue("impact");
}

void HitFeedback::update(float dt) {
  if (left_ <= 0.0f) return;
  left_ = std::max(0.0f, left_ - dt);
}

void HitFeedback::on_disable() {
  left_ = 0.0f;
}

glm::vec3 HitFeedback::shake_offset() const {
  if (left_ <= 0.0f || shake_time <= 0.0f) return glm::vec3(0.0f);
  const float k = left_ / shake_time, t = left_ * 60.0f;
  return glm::vec3(std::sin(t * 1.7f), std::sin(t * 2.3f + 1.0f), 0.0f) * (shake * k * k);
}

}  // namespace engine
