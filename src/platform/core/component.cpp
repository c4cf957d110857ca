/*
 * Switches a component on and off and forwards its routine calls to the scene's routine runner,
 * reaching scene and engine through the owning object. The live flag, apart from the enabled one,
 * keeps enable and disable hooks paired.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace engine {

Scene& Component::scene() const {
  return object_->scene();
}
Engine& Component::engine() const {
  return object_->scene().engine();
}

bool Component::active_and_enabled() const {
  return enabled_ && object_ && object_->active();
}

// On an inactive object or in a scene that isn't live, only the flag changes and no hook runs.
void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_ || !object_->active() || !scene().live()) return;
  if (enabled && !live_) {
    if (!awoken_) {
      // Set before the call, so an awake() that toggles this component cannot run awake() again.
      awoken_ = true;
      awake();
    }
    set_live(true);
    on_enable();
  } else if (!enabled && live_) {
    // Cleared before the hook, so re-enabling from inside on_disable() takes the enable branch.
    set_live(false);
    on_disable();
  }
}

RoutineId Component::start_routine(std::string name, Routine routine) {
  // A routine cannot run on an inactive object; like a deactivation, it ends.
  if (!object_->active()) {
    engine().log().error("routine " + name + " not started: " + object_->path() + " is inactive");
    return 0;
  }
  return scene().routines().start(*this, std::move(name), std::move(routine),
                                  engine().time().now());
}

RoutineId Component::start_routine(std::string_view name) {
  // Without a type there is nothing to look names up in; that also logs and returns 0.
  const RoutineInfo* info = type_ ? type_->routine(std::string(name)) : nullptr;
  if (!info) {
    engine().log().error("no routine named " + std::string(name) + " on " +
                         (type_ ? type_->name : std::string("component")));
    return 0;
  }
  return start_routine(info->name, info->make(*this));
}

void Component::set_live(bool live) {
  live_ = live;
  object_->scene().live_changed(shapes_physics());
}

void Component::stop_routine(RoutineId id) {
  scene().routines().stop(id);
}

bool Component::routine_running(RoutineId id) const {
  return scene().routines().running(id);
}

void Component::stop_routines() {
  scene().routines().stop_owner(*this);
}

}  // namespace engine
