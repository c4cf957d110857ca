#pragma once
// A scene object: name, tag, active flag, parent and children, a transform kept
// relative to the parent, and the components that give it behaviour.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/block_pool.h"

namespace engine {

class Component;
class Scene;

class GameObject {
 public:
  KERB_POOLED_ALLOCATION
  using Children =
      std::vector<std::unique_ptr<GameObject>, block_pool::Allocator<std::unique_ptr<GameObject>>>;
  using Components =
      std::vector<std::unique_ptr<Component>, block_pool::Allocator<std::unique_ptr<Component>>>;
  GameObject(Scene& scene, GameObject* parent, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }

  // Active in the scene: this object and every parent are active. Kept up to date
  // by set_active, so asking costs no walk up the parents.
  bool active() const { return active_in_scene_; }
  bool active_self() const { return active_self_; }
  void set_active(bool active);

  GameObject* parent() const { return parent_; }
  const Children& children() const { return children_; }
  GameObject& add_child(std::string name);
  // Room for what a scene build is about to add, so each list grows once.
  void reserve(std::size_t children, std::size_t components);
  GameObject* child(std::string_view name) const;
  // Slash-separated path from the scene root, e.g. "UI/PausePanel".
  std::string path() const;
  Scene& scene() const { return *scene_; }

  // World transform; y is up, forward is +z.
  glm::vec3 position() const;
  void set_position(const glm::vec3& p);
  glm::quat rotation() const;
  void set_rotation(const glm::quat& r);
  glm::vec3 local_position() const { return local_position_; }
  void set_local_position(const glm::vec3& p) {
    local_position_ = p;
    moved();
  }
  glm::quat local_rotation() const { return local_rotation_; }
  void set_local_rotation(const glm::quat& r) {
    local_rotation_ = r;
    moved();
  }
  glm::vec3 forward() const;
  // Turn about an axis given in the object's own frame.
  void rotate_local(const glm::vec3& axis, float degrees);
  // Turn position and orientation about a world axis through a world point.
  void rotate_around(const glm::vec3& point, const glm::vec3& axis, float degrees);
  void look_at(const glm::vec3& point, const glm::vec3& up = {0, 1, 0});

  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    add_component(std::move(c));
    return ref;
  }
  Component& add_component(std::unique_ptr<Component> component);
  const Components& components() const { return components_; }

  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This object's T, or failing that the nearest parent's.
  template <class T>
  T* find_in_parents() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->get<T>()) return t;
    return nullptr;
  }

  // The physics world asks to hear of moves of the objects its colliders hang
  // from, so a step in which nothing of them moved costs nothing: every transform
  // write to a watched object is counted, process-wide.
  void watch_moves() { watched_ = true; }
  static std::uint64_t watched_moves() { return watched_moves_; }

 private:
  friend class Scene;
  void moved() {
    if (watched_) ++watched_moves_;
  }
  static inline std::uint64_t watched_moves_ = 0;
  void propagate_active(bool now_active);
  void refresh_active_in_scene();
  glm::mat4 parent_world() const;

  Scene* scene_;
  GameObject* parent_;
  std::string name_;
  std::string tag_;
  bool active_self_ = true;
  bool watched_ = false;
  bool active_in_scene_ = true;  // active_self_ here and in every parent
  glm::vec3 local_position_{0.0f};
  glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Children children_;
  Components components_;
};

}  // namespace engine
