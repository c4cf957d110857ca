/*
 * Keeps the scene's tree of objects and treats its two kinds of state in opposite ways. Active
 * state is cached: set_active first refreshes the flag down the subtree, then, in a live scene,
 * walks it again to run component hooks. World transforms are worked out on request by walking up
 * the parents, and the world setters turn their input back into local values before calling
 * moved().
 */
#include "platform/core/game_object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/scene.h"

namespace engine {

// An object's own flag starts true, so its cached state is just the parent's, and a root starts
// active.
GameObject::GameObject(Scene& scene, GameObject* parent, std::string name)
    : scene_(&scene),
      parent_(parent),
      name_(std::move(name)),
      active_in_scene_(parent ? parent->active_in_scene_ : true) {}

GameObject::~GameObject() = default;

void GameObject::set_active(bool active) {
  if (active_self_ == active) return;
  const bool was = active_in_scene_;
  active_self_ = active;
  refresh_active_in_scene();
  const bool now = active_in_scene_;
  // Under an inactive parent the own flag can flip without changing the state in the scene, and
  // then no hook runs.
  if (was != now && scene_->live()) propagate_active(now);
}

// A subtree whose parent did not change its state keeps its own.
void GameObject::refresh_active_in_scene() {
  const bool now = active_self_ && (!parent_ || parent_->active_in_scene_);
  if (now == active_in_scene_) return;
  active_in_scene_ = now;
  for (auto& child : children_) child->refresh_active_in_scene();
}

// Creation and enable run top-down when a subtree becomes active; disable runs,
// and the routines end, when it stops being active.
void GameObject::propagate_active(bool now_active) {
  if (now_active) {
    // A hook may add components and reallocate the list, so this loop indexes and rereads the size
    // instead of holding iterators.
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (!c.awoken_) {
        // Marked before the call, so a nested activation from inside awake() does not run it
        // twice.
        c.awoken_ = true;
        c.awake();
      }
      // active() is asked again because awake() may have switched this object off.
      if (c.enabled_ && !c.live_ && active()) {
        c.set_live(true);
        c.on_enable();
      }
    }
  } else {
    scene_->routines().stop_object(*this);
    for (auto& c : components_) {
      if (c->live_) {
        c->set_live(false);
        c->on_disable();
      }
    }
  }
  for (std::size_t i = 0; i < children_.size(); ++i) {
    GameObject& child = *children_[i];
    // An inactive child's subtree was not live and does not become live. A hook
    // above may have flipped the state again; follow what holds now.
    if (child.active_self_ && active() == now_active) child.propagate_active(now_active);
  }
}

GameObject& GameObject::add_child(std::string name) {
  children_.push_back(std::make_unique<GameObject>(*scene_, this, std::move(name)));
  // The reference survives later growth of the list, since the list holds pointers and the object
  // itself stays put.
  return *children_.back();
}

void GameObject::reserve(std::size_t children, std::size_t components) {
  // vector::reserve takes a total, so the current size is added: 3 children and room for 5 more
  // asks for 8.
  children_.reserve(children_.size() + children);
  components_.reserve(components_.size() + components);
}

GameObject* GameObject::child(std::string_view name) const {
  // Looks at direct children only; among equal names the first added wins.
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

std::string GameObject::path() const {
  // The root adds nothing, so its direct children have paths without a leading slash.
  if (!parent_) return "";
  std::string up = parent_->path();
  return up.empty() ? name_ : up + "/" + name_;
}

Component& GameObject::add_component(std::unique_ptr<Component> component) {
  // Set before any hook runs, so awake() can already reach its object. If the object is inactive
  // or the scene not live, propagate_active runs the hooks later.
  component->object_ = this;
  components_.push_back(std::move(component));
  Component& c = *components_.back();
  if (active() && scene_->live()) {
    c.awoken_ = true;
    c.awake();
    if (c.enabled_ && active()) {
      c.set_live(true);
      c.on_enable();
    }
  }
  return c;
}

glm::mat4 GameObject::parent_world() const {
  glm::mat4 m(1.0f);
  for (const GameObject* o = parent_; o; o = o->parent_) {
    glm::mat4 local =
        glm::translate(glm::mat4(1.0f), o->local_position_) * glm::toMat4(o->local_rotation_);
    // Each step up multiplies on the left: with parent B under A, m is B, then A * B.
    m = local * m;
  }
  return m;
}

glm::vec3 GameObject::position() const {
  return glm::vec3(parent_world() * glm::vec4(local_position_, 1.0f));
}

void GameObject::set_position(const glm::vec3& p) {
  local_position_ = glm::vec3(glm::inverse(parent_world()) * glm::vec4(p, 1.0f));
  moved();
}

glm::quat GameObject::rotation() const {
  glm::quat q = local_rotation_;
  for (const GameObject* o = parent_; o; o = o->parent_) q = o->local_rotation_ * q;
  return q;
}

void GameObject::set_rotation(const glm::quat& r) {
  glm::quat up(1.0f, 0.0f, 0.0f, 0.0f);
  if (parent_) up = parent_->rotation();
  // World rotation is up * local, so local is inverse(up) * r; normalizing keeps rounding from
  // building up.
  local_rotation_ = glm::normalize(glm::inverse(up) * r);
  moved();
}

glm::vec3 GameObject::forward() const {
  return rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
}

void GameObject::rotate_local(const glm::vec3& axis, float degrees) {
  // The turn is multiplied on the right, which makes the axis local; on the left it would be the
  // parent's. The axis must not be zero, as it is normalized.
  local_rotation_ =
      glm::normalize(local_rotation_ * glm::angleAxis(glm::radians(degrees), glm::normalize(axis)));
  moved();
}

void GameObject::rotate_around(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // The offset from the point is turned, then added back: around the origin, 90 degrees about +y
  // takes (1, 0, 0) to (0, 0, -1).
  set_position(point + q * (position() - point));
  set_rotation(glm::normalize(q * rotation()));
}

void GameObject::look_at(const glm::vec3& point, const glm::vec3& up) {
  glm::vec3 dir = point - position();
  // A target at the object's own position gives no direction, so the rotation is left alone.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  glm::vec3 u = up;
  // Within about 0.8 degrees of up or down the cross product with up nearly vanishes; for the
  // default up, +z is then a well-separated substitute.
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) u = {0.0f, 0.0f, 1.0f};
  // quatLookAtLH: +z looks along dir, matching forward = +z.
  set_rotation(glm::quatLookAtLH(dir, u));
}

}  // namespace engine
