// `expect angle` and `expect speed`: how vehicles and what they pull move.
#include <cmath>
#include <glm/glm.hpp>

#include "platform/core/scene.h"
#include "platform/headless/scenario_context.h"
#include "platform/physics/physics.h"
#include "platform/scenario/scenario_commands.h"

namespace engine {

namespace {

double heading_of(const GameObject& o) {
  const glm::vec3 f = o.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// Fails unless min <= v <= max (a NaN fails).
void expect_between(double v, const std::string& min, const std::string& max, const char* what) {
  const double lo = scenario_number(min), hi = scenario_number(max);
  if (!(v >= lo && v <= hi))
    scenario_fail(std::string(what) + " " + min + " … " + max, scenario_fmt(v));
}

// The absolute difference of two headings about the up axis, 0 … 180 degrees.
void expect_angle(ScenarioContext& s, const ScenarioArgs& a) {
  double d = std::fmod(std::abs(heading_of(s.ref(a[0])) - heading_of(s.ref(a[1]))), 360.0);
  if (d > 180.0) d = 360.0 - d;
  expect_between(d, a[2], a[3], "angle");
}

// The speed of the body REF belongs to, m/s, as the last physics step left it.
void expect_speed(ScenarioContext& s, const ScenarioArgs& a) {
  GameObject& o = s.ref(a[0]);
  const Rigidbody* rb = o.find_in_parents<Rigidbody>();
  if (!rb) scenario_fail("a Rigidbody on " + a[0] + " or a parent", "none");
  expect_between(glm::length(rb->velocity), a[1], a[2], "speed");
}

const ScenarioCommand kRows[] = {
    {"expect", "angle", "expect angle REF OTHER MIN MAX", 4, 4, expect_angle},
    {"expect", "speed", "expect speed REF MIN MAX", 3, 3, expect_speed},
};
[[maybe_unused]] const bool registered = register_scenario_commands(kRows);

}  // namespace

}  // namespace engine
