#include "platform/core/scene.h"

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

GameObject* Scene::find(std::string_view name) const {
  GameObject* found = nullptr;
  visit([&](GameObject& o) {
    if (!found && &o != root_.get() && o.name() == name && o.active()) found = &o;
  });
  return found;
}

GameObject* Scene::find_with_tag(std::string_view tag) const {
  GameObject* found = nullptr;
  visit([&](GameObject& o) {
    if (!found && &o != root_.get() && o.tag() == tag && o.active()) found = &o;
  });
  return found;
}

std::vector<GameObject*> Scene::find_all_with_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  visit([&](GameObject& o) {
    if (&o != root_.get() && o.tag() == tag && o.active()) out.push_back(&o);
  });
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

void Scene::collect_live(std::vector<Component*>& out) const {
  out.clear();
  visit([&](GameObject& o) {
    if (!o.active()) return;
    for (auto& c : o.components())
      if (c->live_) out.push_back(c.get());
  });
}

void Scene::run_starts() {
  collect_live(frame_list_);
  for (std::size_t i = 0; i < frame_list_.size(); ++i) {
    Component* c = frame_list_[i];
    if (c->live_ && !c->started_) {
      c->started_ = true;
      c->start();
    }
  }
}

void Scene::run_updates(float dt) {
  collect_live(frame_list_);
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
        c->live_ = false;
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
