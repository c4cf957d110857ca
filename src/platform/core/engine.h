#pragma once
// The engine a game runs on: services, the clock, the active scene and the frame.
//
// Frame order: input (the runtime's) → fixed physics steps at 50 Hz of scaled time,
// contact hooks firing inside them → start for components not yet started →
// update → routines whose waits have ended → a requested scene load → render.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/vehicle_input.h"
#include "platform/services/ads.h"
#include "platform/services/device.h"
#include "platform/core/game_config.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/services/settings.h"

namespace engine {

class SceneCatalog;

// Steps the simulation of a scene; Bullet on the desktop, none in unit tests.
class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;
  virtual void scene_loaded(Scene& scene) = 0;
  virtual void scene_unloading(Scene& scene) = 0;
  // One fixed step of `dt`; `player` drives every vehicle that no code drives.
  virtual void step(Scene& scene, float dt, const VehicleInput& player) = 0;
  // Drawing between two steps: every simulated body is posed `alpha` (0 … 1) of
  // the way from its last-but-one stepped pose to its last, and put back after.
  // Game code never runs in between, so it never sees these poses.
  virtual void begin_drawing(float alpha) {}
  virtual void end_drawing() {}
  // Where a simulated body's object is drawn at `alpha`; false for anything else.
  virtual bool drawn_pose(const GameObject& object, float alpha, glm::vec3& position,
                          glm::quat& rotation) const {
    return false;
  }
  // How far along the segment the first solid collider lies (0 … 1, 1: nothing
  // in the way), skipping the bodies of `ignore` and of what is hitched to it.
  virtual float ray_fraction(const glm::vec3& from, const glm::vec3& to,
                             const GameObject* ignore) const {
    return 1.0f;
  }
};

struct EngineParts {
  std::unique_ptr<SettingsBacking> settings;
  std::unique_ptr<Ads> ads;        // default: the plain (recording) service
  std::unique_ptr<Device> device;  // default: records, opens nothing
  std::unique_ptr<Audio> audio;
  std::unique_ptr<PhysicsWorld> physics;
  std::string content_dir;  // holds scenes/build.json
  std::uint64_t seed = 0;
};

class Engine {
 public:
  static constexpr float kFixedStep = 1.0f / 50.0f;

  explicit Engine(EngineParts parts);
  ~Engine();

  Time& time() { return time_; }
  Settings& settings() { return *settings_; }
  const Settings& settings() const { return *settings_; }
  // The game's own records, kept beside the settings (settings.h).
  Records& records() { return settings_->records(); }
  const Records& records() const { return settings_->records(); }
  Ads& ads() { return *ads_; }
  Device& device() { return *device_; }
  Audio& audio() { return *audio_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  SceneCatalog& catalog() { return *catalog_; }
  // content/game.json: web addresses and other shipped game settings.
  const GameConfig& config() const { return config_; }
  PhysicsWorld* physics() { return physics_.get(); }
  void set_physics(std::unique_ptr<PhysicsWorld> physics);
  // The player's driving controls this frame (the runtime fills them; the engine
  // hands them to each physics step).
  VehicleInput& input() { return input_; }

  // The drive's tape: what the player's vehicle received at each physics step since
  // start_tape() (a level's start calls it). A step past Replay::kMaxSteps ends the
  // tape (tape_full()); loading another scene stops it.
  void start_tape();
  const std::vector<VehicleInput>& tape() const { return tape_; }
  bool tape_full() const { return tape_full_; }
  // A vehicle driving itself (the autopilot) got `in` this step, not the player's
  // controls: the physics says so, and the tape keeps that.
  void delivered(const VehicleInput& in) { delivered_ = in; }
  // Drives the next start_tape()'s level with `steps`, through the player's
  // controls (one a physics step; no input once they run out).
  void arm_feed(std::vector<VehicleInput> steps);
  bool feeding() const { return feeding_; }
  std::size_t fed() const { return feed_at_; }
  void stop_feed() { feeding_ = feed_armed_ = false; }
  // A pause holds the whole world still (no physics step, nothing taped) until it
  // is let go or another scene loads: the drive resumes exactly where it stopped,
  // so its steps alone drive it again.
  void hold_physics(bool held) { physics_held_ = held; }
  bool physics_held() const { return physics_held_; }
  // Every key press and tap of the player's, whatever it lands on (a shown
  // drive hands the wheel back on the next one).
  void player_touched() { ++player_touches_; }
  std::uint64_t player_touches() const { return player_touches_; }
  // How far the clock has run past the last physics step, in steps (0 … 1): what
  // drawing interpolates by.
  float step_fraction() const { return physics_accumulator_ / kFixedStep; }

  // A message for the player's screen (a save that failed, saving working again);
  // it is in the log too. The runtime shows it for a few seconds after `serial`
  // changes. Empty text: nothing to say yet.
  struct Notice {
    std::string text;
    bool trouble = false;
    std::uint64_t serial = 0;
  };
  const Notice& notice() const { return notice_; }
  void notify(std::string text, bool trouble);

  // The active scene, or null before the first load.
  Scene* scene() { return scene_.get(); }

  // Requests: they take effect after the current frame's work, so the steps
  // behind the request still run in the old scene. The last request wins.
  void load_scene(std::string_view name);
  void load_scene(int build_index);
  void reload_scene();
  bool load_pending() const { return pending_.has_value(); }

  // Loads at once (start-up, tests). Throws SceneError and keeps the old scene if
  // the new one cannot be built.
  void load_scene_now(std::string_view name);
  void load_scene_now(int build_index);
  // Puts a scene built elsewhere in place of the running one, now.
  void replace_scene(std::unique_ptr<Scene> next);

  // One frame of `real_dt` seconds.
  void frame(double real_dt);

  // Some work cannot be cut short by a scene being rebuilt: a level launch the
  // player started (the menu's ad and loading panels, then the game scene's
  // load). While a hold on scene rebuilds is kept, after_holds() keeps its job (the
  // last one asked for) and runs it after the frame that let the last hold go and
  // loaded whatever scene that frame asked for; with no hold it runs at once.
  class RebuildHold {
   public:
    RebuildHold() = default;
    explicit RebuildHold(Engine& engine) : engine_(&engine) { ++engine.rebuild_holds_; }
    RebuildHold(RebuildHold&& o) noexcept : engine_(std::exchange(o.engine_, nullptr)) {}
    RebuildHold& operator=(RebuildHold&& o) noexcept {
      if (this != &o) {
        release();
        engine_ = std::exchange(o.engine_, nullptr);
      }
      return *this;
    }
    ~RebuildHold() { release(); }

   private:
    void release() {
      if (engine_) --engine_->rebuild_holds_;
      engine_ = nullptr;
    }
    Engine* engine_ = nullptr;
  };
  RebuildHold hold_rebuilds() { return RebuildHold(*this); }
  bool rebuilds_held() const { return rebuild_holds_ > 0; }
  // True when `job` ran now, false when it waits for the holds to end.
  bool after_holds(std::function<void(Engine&)> job);

  // Contacts, as the physics step reports them.
  void trigger_enter(GameObject& a, GameObject& b);
  void trigger_exit(GameObject& a, GameObject& b);
  void collision_enter(GameObject& a, GameObject& b);

 private:
  void apply_pending_load();
  void switch_to(std::unique_ptr<Scene> next);

  Time time_;
  Log log_;
  Random random_;
  GameConfig config_;
  VehicleInput input_;
  VehicleInput delivered_;
  std::vector<VehicleInput> tape_;
  bool recording_ = false;
  bool tape_full_ = false;
  std::vector<VehicleInput> feed_;
  std::size_t feed_at_ = 0;
  bool feeding_ = false;
  bool feed_armed_ = false;
  std::uint64_t player_touches_ = 0;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<Ads> ads_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<SceneCatalog> catalog_;
  std::unique_ptr<Scene> scene_;
  std::optional<int> pending_;  // build index of a requested load
  Notice notice_;
  float physics_accumulator_ = 0.0f;
  bool scene_started_ = false;  // the scene's first frame has run its starts
  bool physics_held_ = false;
  int rebuild_holds_ = 0;
  std::function<void(Engine&)> after_holds_;
};

}  // namespace engine
