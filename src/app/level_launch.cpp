/*
 * Turns a scene name and a level number from the command line into one launch, with a table of
 * modes that gives each scene its level range, its controller and the owner of its LevelNo field.
 * plan_launch comes first; hand_over_level then stores the number, and describe_level looks into
 * the loaded scene to tell whether the level's object came up. A scene outside the table goes
 * through with level 0, which makes the later two steps do nothing.
 */
#include "app/level_launch.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/scene_names.h"

namespace kerbside {

namespace {

struct Mode {
  const char* scene;
  const char* what;        // for messages
  const char* controller;  // the component that sets the level up
  const char* owner;       // the type whose LevelNo the menus write
  int first, last;
};

// Parking and cargo share one LevelNo, so their ranges must not overlap; driving has its own field
// and can count from 1 again.
constexpr Mode kModes[] = {
    {scenes::GamePlayParking, "parking", "GamePlayParking", "MainMenu", 1, 40},
    {scenes::CargoGamePlay, "cargo", "CargoGamePlay", "MainMenu", 41, 50},
    {scenes::GamePlay, "driving", "GamePlay1", "LevelSelection", 1, 50},
};

const Mode* mode_of(const std::string& scene) {
  for (const Mode& m : kModes)
    if (scene == m.scene) return &m;
  return nullptr;
}

}  // namespace

bool plan_launch(const std::string& scene, int level, LevelLaunch* out, std::string* error) {
  *out = {scene, 0};
  // With no level asked for, CargoGamePlay gets 41, while an empty or unlisted scene name keeps 0.
  if (level == 0) {
    if (const Mode* m = mode_of(scene)) out->level = m->first;
    return true;
  }
  if (scene.empty()) {
    // The menus' own split: 1-40 park, 41-50 pull a trailer.
    if (level < 1 || level > 50) {
      *error = "--level wants 1-40 (parking) or 41-50 (cargo), not " + std::to_string(level);
      return false;
    }
    out->scene = level <= 40 ? scenes::GamePlayParking : scenes::CargoGamePlay;
    out->level = level;
    return true;
  }
  const Mode* m = mode_of(scene);
  if (!m) {
    *error = "--level opens GamePlayParking, CargoGamePlay or GamePlay, not \"" + scene + "\"";
    return false;
  }
  if (level < m->first || level > m->last) {
    *error = std::string(m->what) + " levels are " + std::to_string(m->first) + "-" +
             std::to_string(m->last) + ", not " + std::to_string(level);
    return false;
  }
  out->level = level;
  return true;
}

void hand_over_level(const LevelLaunch& launch) {
  const Mode* m = mode_of(launch.scene);
  if (!m || launch.level == 0) return;
  // The value goes in as text through the registry, so no controller header is needed here; a type
  // or field that is not registered is passed over silently.
  if (const engine::TypeInfo* t = engine::Registry::instance().find(m->owner))
    if (const engine::StaticInfo* s = t->static_field("LevelNo"))
      s->set(std::to_string(launch.level));
}

std::string describe_level(engine::Engine& engine, const LevelLaunch& launch) {
  const Mode* m = mode_of(launch.scene);
  engine::Scene* scene = engine.scene();
  if (!m || launch.level == 0 || !scene) return "";
  std::string line = "level " + std::to_string(launch.level) + ": ";
  const std::string group = "Lvl" + std::to_string(launch.level);
  for (auto* c : scene->all<engine::Component>()) {
    if (!c->type() || c->type()->name != m->controller) continue;
    int index = 0;
    // The full name, such as "Lvl43", is looked up, and index receives which entry of the family
    // it is.
    const engine::FieldInfo* f = c->type()->field_or_family_entry(group, &index);
    if (!f || !f->objects) break;
    // The first non-null object decides the answer; if there is none, the "no Lvl43" line below is
    // returned.
    for (engine::GameObject* o : f->objects(*c, index))
      if (o) return line + group + (o->active() ? " is active" : " is not active");
    break;
  }
  return line + "no " + group + " in " + scene->name();
}

}  // namespace kerbside
