/*
 * Colours a parking spot's four painted lines from its side flags: start() looks up the spot and
 * the line renderers once, and update() repaints only when the set of sides differs from the last
 * one painted.
 */
#include "state/bay_lines.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/physics/parking_spot.h"
#include "platform/render/render_components.h"

namespace kerbside {

namespace {
constexpr glm::vec4 kOut{0.95f, 0.95f, 0.95f, 1.0f};
constexpr glm::vec4 kIn{0.25f, 0.9f, 0.35f, 1.0f};
constexpr const char* kSides[4] = {"Left", "Right", "Back", "Front"};
}  // namespace

void BayLines::describe(engine::TypeBuilder<BayLines>& t) {
  t.check([](BayLines& b, engine::LoadContext& ctx) {
    if (!b.game_object().get<engine::ParkingSpot>())
      ctx.fail("BayLines needs a ParkingSpot on its object");
  });
}
KERB_COMPONENT(BayLines)

void BayLines::start() {
  spot_ = game_object().get<engine::ParkingSpot>();
  engine::GameObject* lines = game_object().child("Lines");
  for (int i = 0; i < 4; ++i) {
    // A missing line stays null and is skipped when painting.
    engine::GameObject* side = lines ? lines->child(kSides[i]) : nullptr;
    lines_[i] = side ? side->get<engine::Renderer>() : nullptr;
  }
  update(0.0f);
}

void BayLines::update(float) {
  if (!spot_) return;
  const bool in[4] = {spot_->left, spot_->right, spot_->back, spot_->front};
  int bits = 0;
  // One bit a side in kSides order: left and back inside give 1 + 4 = 5. The starting -1 in shown_
  // matches no set, so the first pass paints.
  for (int i = 0; i < 4; ++i) bits |= in[i] ? 1 << i : 0;
  if (bits == shown_) return;
  shown_ = bits;
  for (int i = 0; i < 4; ++i)
    if (lines_[i]) lines_[i]->material_instance().color = in[i] ? kIn : kOut;
}

}  // namespace kerbside
