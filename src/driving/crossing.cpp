/*
 * Turns a count of physics steps into the height of the arm. before_step advances the count,
 * height_at maps the resulting time onto one repeating cycle, and the arm is placed that far above
 * its resting position. clear_for puts its questions about the near future to the same function,
 * so forecast and motion agree. The level piece at the end builds the arm and passes on its
 * timings under the field names that describe reads.
 */
#include "driving/crossing.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/levels/pieces.h"

namespace kerbside {

void CrossingBar::describe(engine::TypeBuilder<CrossingBar>& t) {
  t.field("period", &CrossingBar::period)
      .field("down", &CrossingBar::down)
      .optional()
      .field("travel", &CrossingBar::travel)
      .field("lift", &CrossingBar::lift)
      .field("phase", &CrossingBar::phase)
      .check([](CrossingBar& c, engine::LoadContext& ctx) {
        // The checks are written as a negated comparison so that NaN fails as well. A travel of
        // zero must not pass, because height_at divides by it.
        if (!(c.travel > 0.0f)) ctx.fail("travel must be above 0 s");
        if (!(c.down >= 0.0f)) ctx.fail("down must not be below 0 s");
        if (!(c.period >= c.down + 2 * c.travel))
          ctx.fail("period must hold down and a lift and a drop (down + 2 × travel)");
        if (!(c.lift > 0.0f)) ctx.fail("lift must be above 0 m");
        if (!std::isfinite(c.phase)) ctx.fail("phase must be a number of seconds");
      });
}
KERB_COMPONENT(CrossingBar)

float CrossingBar::height_at(double t) const {
  // fmod keeps the sign of its first operand, so a negative phase can leave a negative remainder:
  // phase -3 with period 10 at t = 0 gives -3, which the next line turns into 7.
  double c = std::fmod(t + phase, static_cast<double>(period));
  if (c < 0) c += period;
  // With period 10, down 4 and travel 1 the arm lifts from 4 to 5, stays up until 9 and drops
  // until 10. At c = 9.25 the share is 0.75, so a lift of 2.6 gives 1.95 m.
  const double up_at = down + travel, drop_at = period - travel;
  double share;
  if (c < down)
    share = 0.0;
  else if (c < up_at)
    share = (c - down) / travel;
  else if (c < drop_at)
    share = 1.0;
  else
    share = 1.0 - (c - drop_at) / travel;
  return lift * static_cast<float>(std::clamp(share, 0.0, 1.0));
}

bool CrossingBar::clear_for(double seconds) const {
  // Up means at least 95% of the lift, 2.47 m of 2.6. The 1e-9 keeps rounding in the repeated
  // additions from skipping the last sample.
  const double now = t_;
  // Sampled every 50 ms over the time asked: up (high enough) the whole while.
  for (double t = 0.0; t <= seconds + 1e-9; t += 0.05)
    if (height_at(now + t) < lift * 0.95f) return false;
  return true;
}

void CrossingBar::on_enable() {
  // The resting place is read once only. On a later enable the arm may stand raised, and reading
  // it again would add that height to the base.
  if (!placed_) {
    base_ = game_object().local_position();
    placed_ = true;
  }
  steps_ = 0;  // the level starts: the cycle from its phase
  t_ = 0.0;
  game_object().set_local_position(base_ + glm::vec3(0.0f, height_at(0.0), 0.0f));
  scene().add_stepper(this);
}

void CrossingBar::on_disable() {
  scene().remove_stepper(this);
}

void CrossingBar::before_step(float dt) {
  ++steps_;
  // Multiplying the count avoids the rounding error that summing dt would build up; it relies on
  // dt being the same in every step.
  t_ = static_cast<double>(steps_) * dt;
  game_object().set_local_position(base_ + glm::vec3(0.0f, height_at(t_), 0.0f));
}

namespace {

using levels::Json;

// crossing X1 Z1 X2 Z2 [period=10 down=4 travel=1 phase=0]: a barrier arm across
// the road from one end to the other, lifting and dropping on its cycle.
const bool crossing_piece = levels::register_piece(
    {"crossing",
     {"x1", "z1", "x2", "z2"},
     {"period=10:2..600", "down=4:0..600", "travel=1:0.2..10", "phase=0:-600..600", "y=0", "name="},
     "a barrier arm across the road that lifts and drops on a fixed cycle (Enemy3, CrossingBar)",
     [](const levels::PieceArgs& a, levels::LevelOut& out) {
       const glm::vec2 p(a.num("x1"), a.num("z1")), q(a.num("x2"), a.num("z2"));
       const float length = glm::length(q - p);
       if (length < 1.0f) a.fail("a crossing is at least 1 m long");
       const float period = a.num("period"), down = a.num("down"), travel = a.num("travel");
       // The option ranges alone do not ensure this: down=4 with travel=4 needs a period of 12,
       // above the default of 10.
       if (period < down + 2 * travel) a.fail("period must hold down and a lift and a drop");
       const glm::vec2 m = (p + q) * 0.5f;
       const glm::vec3 size(0.35f, 0.35f, length);
       Json o = levels::object_at({m.x, a.num("y") + 1.0f, m.y}, levels::heading_of(p, q));
       o["tag"] = "Enemy3";
       o["components"].push_back(levels::collider("box", size));
       o["components"].push_back(levels::renderer("barrier", size, "crossing"));
       o["components"].push_back({{"type", "CrossingBar"},
                                  {"period", period},
                                  {"down", down},
                                  {"travel", travel},
                                  {"phase", a.num("phase")}});
       out.add(out.name(a, "Crossing"), std::move(o));
       out.use_material("crossing", "#e0302a");
     }});

}  // namespace

}  // namespace kerbside
