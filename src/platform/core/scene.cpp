#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace engine {

Scene::Scene(Engine& engine, std::string name, int build_index)
    : engine_(&engine),
      name_(std::move(name)),
      build_index_(build_index),
      routines_(engine.log()),
      root_(std::make_unique<GameObject>(*this, nullptr, "")) {}

Scene::~Scene() {
  unload();
  routines_.stop_all();
}

GameObject* Scene::find_path(std::string_view path) const {
  GameObject* o = root_.get();
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    o = o->child(path.substr(0, slash));
    if (!o) return nullptr;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return o == root_.get() ? nullptr : o;
}

namespace {
// The active objects below `o` in scene order, until `f` returns true; inactive
// subtrees are skipped whole, so no object asks its parents.
template <class F>
bool first_active(const GameObject& o, F& f) {
  for (auto& child : o.children()) {
    if (!child->active_self()) continue;
    if (f(*child) || first_active(*child, f)) return true;
  }
  return false;
}
}  // namespace

GameObject* Scene::find(std::string_view name) const {
  GameObject* found = nullptr;
  auto match = [&](GameObject& o) { return o.name() == name ? (found = &o, true) : false; };
  first_active(*root_, match);
  return found;
}

GameObject* Scene::find_with_tag(std::string_view tag) const {
  GameObject* found = nullptr;
  auto match = [&](GameObject& o) { return o.tag() == tag ? (found = &o, true) : false; };
  first_active(*root_, match);
  return found;
}

std::vector<GameObject*> Scene::find_all_with_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  auto match = [&](GameObject& o) {
    if (o.tag() == tag) out.push_back(&o);
    return false;
  };
  first_active(*root_, match);
  return out;
}

Material& Scene::add_material(const std::string& name) {
  auto& slot = materials_[name];
  if (!slot) {
    slot = std::make_unique<Material>();
    slot->name = name;
  }
  return *slot;
}

Material* Scene::material(const std::string& name) {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second.get();
}

Material& Scene::copy_material(const Material& source) {
  material_copies_.push_back(std::make_unique<Material>(source));
  material_copies_.back()->name = source.name + " (instance)";
  return *material_copies_.back();
}

void Scene::activate() {
  live_ = true;
  root_->propagate_active(true);
}

// The list changes only with activation and enable changes; between them a frame
// reuses it. A rebuild descends only into active objects, so the inactive part of
// a scene costs nothing.
void Scene::refresh_live() {
  if (!live_dirty_) return;
  live_dirty_ = false;
  frame_list_.clear();
  collect_live_from(*root_);
}

void Scene::collect_live_from(const GameObject& o) {
  for (auto& c : o.components_)
    if (c->live_) frame_list_.push_back(c.get());
  // Index loop and a fresh size each time, as a visitor may add children.
  for (std::size_t i = 0; i < o.children_.size(); ++i)
    if (o.children_[i]->active_self_) collect_live_from(*o.children_[i]);
}

void Scene::run_starts() {
  refresh_live();
  for (std::size_t i = 0; i < frame_list_.size(); ++i) {
    Component* c = frame_list_[i];
    if (c->live_ && !c->started_) {
      c->started_ = true;
      c->start();
    }
  }
}

void Scene::add_stepper(Component* c) {
  if (std::find(steppers_.begin(), steppers_.end(), c) == steppers_.end()) steppers_.push_back(c);
}
void Scene::remove_stepper(Component* c) {
  std::erase(steppers_, c);
}
void Scene::run_steppers(float dt) {
  // Over a copy: a stepper may switch another off.
  const std::vector<Component*> now = steppers_;
  for (Component* c : now)
    if (std::find(steppers_.begin(), steppers_.end(), c) != steppers_.end()) c->before_step(dt);
}

void Scene::run_updates(float dt) {
  refresh_live();
  for (std::size_t i = 0; i < frame_list_.size(); ++i) {
    Component* c = frame_list_[i];
    if (c->live_ && c->started_) c->update(dt);
  }
}

void Scene::unload() {
  if (!live_) return;
  live_ = false;
  routines_.stop_all();
  visit([&](GameObject& o) {
    for (auto& c : o.components()) {
      if (c->live_) {
        c->set_live(false);
        c->on_disable();
      }
    }
  });
  routines_.stop_all();  // in case a disable hook started one
}

void Scene::destroy_now(GameObject& object) {
  object.set_active(false);
  GameObject* parent = object.parent();
  if (!parent) return;
  auto& kids = parent->children_;
  std::erase_if(kids, [&](const std::unique_ptr<GameObject>& k) { return k.get() == &object; });
}

namespace {
template <class F>
void deliver(GameObject& object, F&& f) {
  if (!object.active()) return;
  // Index loop: a hook may add components; stop if one deactivates the object.
  for (std::size_t i = 0; i < object.components().size() && object.active(); ++i) {
    Component& c = *object.components()[i];
    if (c.active_and_enabled() && c.started()) f(c);
  }
}
}  // namespace

void Scene::trigger_enter(GameObject& object, GameObject& other) {
  deliver(object, [&](Component& c) { c.on_trigger_enter(other); });
}
void Scene::trigger_exit(GameObject& object, GameObject& other) {
  deliver(object, [&](Component& c) { c.on_trigger_exit(other); });
}
void Scene::collision_enter(GameObject& object, GameObject& other) {
  deliver(object, [&](Component& c) { c.on_collision_enter(other); });
}

}  // namespace engine
