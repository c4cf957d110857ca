#include "platform/core/engine.h"

#include "platform/core/replay.h"
#include "platform/core/scene_catalog.h"

namespace engine {

// Missing parts get defaults, except physics, which may stay null and is checked before use. log_
// is declared before device_, so the default Device can take it.
Engine::Engine(EngineParts parts)
    : random_(parts.seed),
      settings_(std::make_unique<Settings>(parts.settings ? std::move(parts.settings)
                                                          : std::make_unique<MemoryBacking>())),
      ads_(parts.ads ? std::move(parts.ads) : std::make_unique<Ads>()),
      device_(parts.device ? std::move(parts.device) : std::make_unique<Device>(log_)),
      audio_(parts.audio ? std::move(parts.audio) : std::make_unique<Audio>()),
      physics_(std::move(parts.physics)),
      catalog_(std::make_unique<SceneCatalog>(parts.content_dir)) {
  config_.load(parts.content_dir + "/game.json");
  settings_->set_reporter([this](const std::string& line, bool trouble) { notify(line, trouble); });
}

void Engine::notify(std::string text, bool trouble) {
  if (trouble)
    log_.error(text);
  else
    log_.write(text);
  // Moved only after logging, which still needs the text.
  notice_.text = std::move(text);
  notice_.trouble = trouble;
  ++notice_.serial;
}

Engine::~Engine() {
  // The reporter captured `this`, so it is removed before the members go.
  settings_->set_reporter(nullptr);
  if (scene_) {
    scene_->unload();
    if (physics_) physics_->scene_unloading(*scene_);
  }
  scene_.reset();
}

void Engine::set_physics(std::unique_ptr<PhysicsWorld> physics) {
  // The old world lets go of the scene while it still exists, before the assignment destroys it.
  if (physics_ && scene_) physics_->scene_unloading(*scene_);
  physics_ = std::move(physics);
  physics_accumulator_ = 0.0f;
  if (physics_ && scene_) physics_->scene_loaded(*scene_);
}

void Engine::load_scene(std::string_view name) {
  const int index = catalog_->index_of(name);
  if (index < 0) {
    log_.error("no scene named \"" + std::string(name) + "\" in the build list");
    return;
  }
  pending_ = index;
}

void Engine::load_scene(int build_index) {
  if (build_index < 0 || build_index >= catalog_->size()) {
    log_.error("no scene with build index " + std::to_string(build_index));
    return;
  }
  pending_ = build_index;
}

void Engine::reload_scene() {
  if (scene_) pending_ = scene_->build_index();
}

void Engine::load_scene_now(std::string_view name) {
  const int index = catalog_->index_of(name);
  if (index < 0) throw SceneError("no scene named \"" + std::string(name) + "\" in the build list");
  load_scene_now(index);
}

void Engine::load_scene_now(int build_index) {
  // A waiting request is dropped even if the build then throws.
  pending_.reset();
  switch_to(catalog_->build(*this, build_index));  // throws before the old scene is touched
}

void Engine::replace_scene(std::unique_ptr<Scene> next) {
  pending_.reset();
  switch_to(std::move(next));
}

void Engine::switch_to(std::unique_ptr<Scene> next) {
  if (scene_) {
    scene_->unload();
    if (physics_) physics_->scene_unloading(*scene_);
    scene_.reset();
  }
  physics_accumulator_ = 0.0f;
  recording_ = false;  // a level's start begins the next tape
  feeding_ = false;
  ads_->scene_changed();
  scene_ = std::move(next);
  scene_started_ = false;
  physics_held_ = false;
  scene_->activate();
  // Bodies are built once the scene's objects have come alive, so the first
  // step finds them ready.
  if (physics_) physics_->scene_loaded(*scene_);
}

void Engine::apply_pending_load() {
  if (!pending_) return;
  const int index = *pending_;
  // Cleared first, so a load requested during the switch stays for the next frame.
  pending_.reset();
  try {
    switch_to(catalog_->build(*this, index));
  } catch (const SceneError& e) {
    // A broken scene file must not take the running game down with it.
    log_.error(e.what());
  }
}

void Engine::start_tape() {
  tape_.clear();
  tape_full_ = false;
  recording_ = true;
  if (feed_armed_) {
    feed_armed_ = false;
    feeding_ = true;
    feed_at_ = 0;
  }
}

void Engine::arm_feed(std::vector<VehicleInput> steps) {
  feed_ = std::move(steps);
  feed_at_ = 0;
  feeding_ = false;
  feed_armed_ = true;
}

void Engine::frame(double real_dt) {
  time_.advance(real_dt);
  ads_->advance(real_dt);
  if (scene_) {
    // A new scene's components start before its first physics step: a long first
    // frame (a window's, after the load) must not run the world before the level
    // has set it up, or how the drive goes would depend on how long loading took.
    if (!scene_started_) {
      scene_started_ = true;
      scene_->run_starts();
    }
    if (physics_ && !physics_held_) {
      physics_accumulator_ += time_.delta();
      int steps = 0;
      while (physics_accumulator_ >= kFixedStep && steps < 8) {
        if (feeding_) input_ = feed_at_ < feed_.size() ? feed_[feed_at_++] : VehicleInput{};
        delivered_ = input_;
        scene_->run_steppers(kFixedStep);
        physics_->step(*scene_, kFixedStep, input_);
        if (recording_) {
          if (tape_.size() < Replay::kMaxSteps)
            tape_.push_back(on_grid(delivered_));  // as the vehicle's wheels got it
          else
            recording_ = false, tape_full_ = true;
        }
        physics_accumulator_ -= kFixedStep;
        ++steps;
      }
      if (steps == 8) physics_accumulator_ = 0.0f;  // far behind: drop time, keep the frame
    }
    scene_->run_starts();
    scene_->run_updates(time_.delta());
    scene_->routines().tick(time_.now());
  }
  apply_pending_load();
  if (after_holds_ && !rebuilds_held()) std::exchange(after_holds_, nullptr)(*this);
}

bool Engine::after_holds(std::function<void(Engine&)> job) {
  if (!rebuilds_held()) {
    job(*this);
    return true;
  }
  after_holds_ = std::move(job);
  return false;
}

void Engine::trigger_enter(GameObject& a, GameObject& b) {
  a.scene().trigger_enter(a, b);
  a.scene().trigger_enter(b, a);
}
void Engine::trigger_exit(GameObject& a, GameObject& b) {
  a.scene().trigger_exit(a, b);
  a.scene().trigger_exit(b, a);
}
void Engine::collision_enter(GameObject& a, GameObject& b) {
  a.scene().collision_enter(a, b);
  a.scene().collision_enter(b, a);
}

}  // namespace engine
