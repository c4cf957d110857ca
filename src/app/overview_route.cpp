/*
 * Plays one level headless with physics, lets the autopilot drive it, and returns the track seen
 * from above with a one-line result. The level number has to be in the mode's static field before
 * the scene loads. An unknown mode or a level outside its range gives an empty route.
 */
#include "app/overview_route.h"

#include <cstdio>

#include "platform/autopilot/autopilot.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"
#include "platform/levels/level_modes.h"

namespace kerbside {

OverviewRoute autopilot_route(const std::string& content_dir, const std::string& mode_name,
                              int level) {
  OverviewRoute out;
  const levels::LevelMode* mode = levels::find_mode(mode_name);
  if (!mode || level < mode->first || level > mode->last) return out;  // the overview says why
  engine::HeadlessOptions options;
  options.content_dir = content_dir;
  options.physics = true;
  auto e = engine::make_headless_engine(options);
  auto& registry = engine::Registry::instance();
  // Splits a name such as "MainMenu.LevelNo" at the dot into the type and its static field.
  const auto dot = mode->number_field.find('.');
  registry.find(mode->number_field.substr(0, dot))
      ->static_field(mode->number_field.substr(dot + 1))
      ->set(std::to_string(level));
  e->load_scene_now(mode->scene);
  // Runs 20 frames, a third of a second of game time, before the autopilot takes over.
  for (int i = 0; i < 20; ++i) e->frame(engine::kHeadlessFrame);
  const engine::autopilot::Report r = engine::autopilot::drive(*e, 150.0, engine::kHeadlessFrame);
  for (const glm::vec3& p : r.route) out.points.emplace_back(p.x, p.z);
  char line[160];
  std::snprintf(line, sizeof line, "autopilot route: %s in %.1f s, %.0f m, %d direction changes",
                r.completed ? "to the goal"
                : r.failed  ? "failed"
                            : "not finished",
                r.seconds, r.distance, r.direction_changes);
  out.note = line;
  registry.reset_statics();  // the overview loads the level afresh
  return out;
}

}  // namespace kerbside
