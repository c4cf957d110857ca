#pragma once
// The one base class of every behaviour. The engine calls the hooks at fixed
// moments (see Scene for the frame order); game components override what they need.
#include <string>
#include <string_view>

#include "platform/core/block_pool.h"
#include "platform/core/routine.h"
#include "platform/core/routines.h"

namespace engine {

class Engine;
class GameObject;
class Scene;
struct TypeInfo;
// What a component type's describe() fills in (registry.h); component headers
// need only this name.
template <class T>
class TypeBuilder;
// Scene-file names of an enum field's values: a specialisation holds
// `static constexpr std::pair<const char*, E> names[]` (registry.h reads it).
template <class E>
struct EnumNames;

class Component {
 public:
  KERB_POOLED_ALLOCATION
  virtual ~Component() = default;

  GameObject& game_object() const { return *object_; }
  Scene& scene() const;
  Engine& engine() const;
  const TypeInfo* type() const { return type_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, and its object is active in the scene.
  bool active_and_enabled() const;
  bool started() const { return started_; }

  // Hooks.
  virtual void awake() {}      // first time the object is active in the scene
  virtual void on_enable() {}  // after awake, and on every later activation
  virtual void start() {}      // once, before the first update
  virtual void update(float dt) {}
  // Before each fixed physics step, for a component that asked (Scene::add_stepper):
  // what moves on the level's own clock moves here, step by step, so it stands in
  // the same place at the same step however the frames fall.
  virtual void before_step(float dt) {}
  virtual void on_disable() {}  // on deactivation, and when the scene unloads
  virtual void on_trigger_enter(GameObject& other) {}
  virtual void on_trigger_exit(GameObject& other) {}
  virtual void on_collision_enter(GameObject& other) {}

  // True for what the physics world is built from (colliders, bodies, what hangs
  // on them): only their coming and going makes it look at the scene again.
  virtual bool shapes_physics() const { return false; }

  // Runs the routine's first step now; later steps when their waits end. The
  // routine ends when this component's object is deactivated or its scene unloads.
  RoutineId start_routine(std::string name, Routine routine);
  // Starts a routine declared by name in the component's type registry.
  RoutineId start_routine(std::string_view name);
  // Ends one routine early; a routine that has already ended is left alone.
  void stop_routine(RoutineId id);
  bool routine_running(RoutineId id) const;
  void stop_routines();

 private:
  friend class GameObject;
  friend class Scene;
  friend class Registry;
  void set_live(bool live);  // tells the scene its list of live components changed
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // enable has run and disable has not since
};

}  // namespace engine
