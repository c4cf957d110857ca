/*
 * Turns the requested scene and level into one launch plan, writes the level into the mode's
 * static LevelNo field, and later reports whether that level came up. Planning only checks the
 * request against the modes table and touches no engine state. The hand-over has to come before
 * the first scene loads, while the description needs a loaded scene. A plan with level 0 makes
 * both later steps do nothing.
 */
#include "app/level_launch.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/game_modes.h"

namespace kerbside {

namespace {

using modes::Mode;

std::string span(const Mode& m) {
  return std::to_string(m.first) + "-" + std::to_string(m.last);
}

}  // namespace

bool plan_launch(const std::string& scene, int level, LevelLaunch* out, std::string* error) {
  *out = {scene, 0};
  // A scene that matches no mode keeps level 0 and still succeeds, so it opens with nothing handed
  // over.
  if (level == 0) {
    if (const Mode* m = modes::of_scene(scene)) out->level = m->first;
    return true;
  }
  if (scene.empty()) {
    // The menus' own split: parking, then the trailer levels.
    const Mode* m = modes::of_menu_level(level);
    if (!m) {
      *error = "--level wants " + span(modes::kParking) + " (parking) or " + span(modes::kCargo) +
               " (cargo), not " + std::to_string(level);
      return false;
    }
    out->scene = m->scene;
    out->level = level;
    return true;
  }
  const Mode* m = modes::of_scene(scene);
  if (!m) {
    std::string scenes;
    // The address test finds the last entry, so names A, B and C read "A, B or C".
    for (const Mode& each : modes::kAll)
      scenes += (scenes.empty()                       ? ""
                 : &each == std::end(modes::kAll) - 1 ? " or "
                                                      : ", ") +
                std::string(each.scene);
    *error = "--level opens " + scenes + ", not \"" + scene + "\"";
    return false;
  }
  if (!m->has(level)) {
    *error = std::string(m->name) + " levels are " + span(*m) + ", not " + std::to_string(level);
    return false;
  }
  out->level = level;
  return true;
}

void hand_over_level(const LevelLaunch& launch) {
  const Mode* m = modes::of_scene(launch.scene);
  if (!m || launch.level == 0) return;
  // The value is set as text, and an unregistered type or field leaves it unwritten.
  if (const engine::TypeInfo* t = engine::Registry::instance().find(m->level_owner))
    if (const engine::StaticInfo* s = t->static_field("LevelNo"))
      s->set(std::to_string(launch.level));
}

std::string describe_level(engine::Engine& engine, const LevelLaunch& launch) {
  const Mode* m = modes::of_scene(launch.scene);
  engine::Scene* scene = engine.scene();
  if (!m || launch.level == 0 || !scene) return "";
  std::string line = "level " + std::to_string(launch.level) + ": ";
  const std::string group = "Lvl" + std::to_string(launch.level);
  for (auto* c : scene->all<engine::Component>()) {
    if (!c->type() || c->type()->name != m->controller) continue;
    int index = 0;
    const engine::FieldInfo* f = c->type()->field_or_family_entry(group, &index);
    if (!f || !f->objects) break;
    // The first non-null object decides the answer; empty slots are skipped.
    for (engine::GameObject* o : f->objects(*c, index))
      if (o) return line + group + (o->active() ? " is active" : " is not active");
    break;
  }
  return line + "no " + group + " in " + scene->name();
}

}  // namespace kerbside
