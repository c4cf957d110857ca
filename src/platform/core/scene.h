#pragma once
// One loaded scene: the object tree, its materials and textures, and its routines.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/material.h"
#include "platform/core/routines.h"

namespace engine {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name, int build_index);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  int build_index() const { return build_index_; }

  // The invisible root; the scene's top-level objects are its children.
  GameObject& root() { return *root_; }
  const GameObject& root() const { return *root_; }
  GameObject& add_object(std::string name) { return root_->add_child(std::move(name)); }

  // By slash path from the root, active or not ("UI/PausePanel").
  GameObject* find_path(std::string_view path) const;
  // The first active object with that name / tag, in scene order.
  GameObject* find(std::string_view name) const;
  GameObject* find_with_tag(std::string_view tag) const;
  std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;

  // Every T in the scene, active or not, in scene order.
  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    visit([&](GameObject& o) {
      for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    });
    return out;
  }
  template <class F>
  void visit(F&& f) const {
    visit_from(*root_, f);
  }

  Material& add_material(const std::string& name);
  Material* material(const std::string& name);
  void add_texture(const std::string& name, TextureStyle style = {}) { textures_[name] = style; }
  bool has_texture(const std::string& name) const { return textures_.count(name) != 0; }
  const std::map<std::string, TextureStyle>& textures() const { return textures_; }
  // A per-object copy of a material, owned by the scene (a tint on one object).
  Material& copy_material(const Material& source);

  RoutineScheduler& routines() { return routines_; }
  // Goes up whenever a component starts or stops being live (an activation, an
  // enable change, a new component): what caches the live part of the scene
  // compares it instead of walking the tree.
  std::uint64_t live_version() const { return live_version_; }
  // The same, counting only the components that shape the physics world
  // (Component::shapes_physics): a light that blinks leaves it alone.
  std::uint64_t physics_version() const { return physics_version_; }
  // True from activate() to unload(): components added now are created at once.
  bool live() const { return live_; }

  // Driven by the engine, in the frame order.
  void activate();  // creation and enable for what is active, right after load
  void run_starts();
  void run_updates(float dt);
  // Components whose before_step runs ahead of each physics step (added on enable,
  // removed on disable by the component itself), in the order they asked.
  void add_stepper(Component* c);
  void remove_stepper(Component* c);
  void run_steppers(float dt);
  bool has_steppers() const { return !steppers_.empty(); }
  void unload();  // disable everything, end every routine
  // Removes an object at once; only between frames.
  void destroy_now(GameObject& object);

  // Contact delivery to the live components of `object`.
  void trigger_enter(GameObject& object, GameObject& other);
  void trigger_exit(GameObject& object, GameObject& other);
  void collision_enter(GameObject& object, GameObject& other);

 private:
  template <class F>
  static void visit_from(GameObject& o, F& f) {
    f(o);
    // Index loop: a visitor may add children.
    for (std::size_t i = 0; i < o.children().size(); ++i) visit_from(*o.children()[i], f);
  }
  friend class Component;
  void live_changed(bool physical) {
    live_dirty_ = true;
    ++live_version_;
    if (physical) ++physics_version_;
  }
  void refresh_live();
  void collect_live_from(const GameObject& o);

  Engine* engine_;
  std::string name_;
  int build_index_;
  RoutineScheduler routines_;
  std::unique_ptr<GameObject> root_;
  std::map<std::string, std::unique_ptr<Material>> materials_;
  std::vector<std::unique_ptr<Material>> material_copies_;
  std::map<std::string, TextureStyle> textures_;
  std::vector<Component*> frame_list_;  // the live components, in scene order
  bool live_dirty_ = true;
  std::vector<Component*> steppers_;
  std::uint64_t live_version_ = 0;
  std::uint64_t physics_version_ = 0;
  bool live_ = false;
};

}  // namespace engine
