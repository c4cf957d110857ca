#pragma once
// One level of any mode, from its start to its result panel: the setup every mode
// shares, the per-frame end check, the completed, failed and pause sequences with
// their ad interludes, and the panel buttons. The three game controllers derive
// from it and add only their level's content (which objects, where the vehicle
// starts); how the modes differ is one row of LevelMode each (level_modes.h).
//
// Phases:  playing --Pause--> paused --Resume--> playing
//          playing/paused --a flag seen--> ending --result panel up--> ended
// Replay, Next and Home leave the scene; the next visit starts playing again.
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/material.h"
#include "platform/core/self_drive.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"
#include "state/replays.h"
#include "state/ghosts.h"
#include "state/run_state.h"
#include "state/scene_names.h"

namespace kerbside {

// What sets one mode's levels apart from another's. The defaults are the parking
// and cargo flow; a mode's row names its own levels and whatever else differs.
struct LevelMode {
  int* level;  // the chosen level: run::LevelNo or run::DrivingLevelNo
  int first_level;
  int last_level;
  run::LevelFlags* flags;                   // registered as the controller's iscompleted / isFailed
  const int* chances = &run::chances_left;  // what the chances label shows
  int looks = 0;                            // ground looks drawn per visit (0: the mode has none)
  int tracks = 3;                           // music tracks drawn from per visit

  double complete_wait = 0.01;  // from the flag seen to the ad panel
  double fail_wait = 0.5;
  // The routines that show the ad, by the names the scenes start them with; one
  // name for several roles is one routine serving them all.
  const char* pause_ad = "LoadAd";
  const char* complete_ad = "LoadAd1";
  const char* fail_ad = "LoadAd2";
  // The result or pause panel comes up together with the ad panel, and the
  // interlude only takes the ad away; otherwise the interlude brings the panel.
  bool panel_with_ad = false;
  double ad_wait = 1.0;        // the interlude's wait…
  double ad_wait_after = 0.0;  // …and a second one after it (0: none)
  float frozen_scale = 0.0f;   // the time scale once the interlude is over

  bool replay_resets_time = true;             // Replay sets the time scale back to 1 at once
  bool resume_ends_pause_ad = false;          // Resume cuts a running pause interlude short
  const char* after_last = scenes::MainMenu;  // the scene Next loads from the last level
  bool leaving_hides_banners = true;  // Home, and Next from the last level, hide the banners
};

class LevelFlow : public engine::Component {
 public:
  enum class Phase { playing, paused, ending, ended };

  // Scene references every mode has.
  engine::GameObject* FailPanel = nullptr;
  engine::GameObject* CompletePanel = nullptr;
  engine::GameObject* PausePanel = nullptr;
  engine::GameObject* handmovingpanel = nullptr;  // the driving hint, first level only
  engine::GameObject* Controlbtnzpanel = nullptr;
  engine::GameObject* AdsPanel = nullptr;
  engine::Text* RemainingChances = nullptr;
  // "Show me" (parking and cargo): the banner while the autopilot drives, and the
  // small panel a shown drive ends on. Optional: a mode without them shows none.
  engine::GameObject* ShowMeBanner = nullptr;
  engine::GameObject* YourTurnPanel = nullptr;
  // Once the player has taken the wheel of a shown level: its finish will not
  // count (the player is told before getting there, not after). Optional.
  engine::GameObject* ShownNote = nullptr;
  // While a finished drive is watched again: its controls (speed, camera, progress,
  // leave). Optional: a mode without it has no Watch.
  engine::GameObject* WatchBar = nullptr;
  std::vector<engine::AudioSource*> _audio;  // music tracks
  // Each level's objects and its title, by level number (Lvl[N], lvlimg[N] for the
  // mode's levels).
  std::vector<engine::GameObject*> Lvl;
  std::vector<engine::GameObject*> lvlimg;
  // The ground's looks, for the modes that draw one per visit (describe_look).
  std::vector<engine::Texture> PlaneTex;
  engine::Material* PlaneMat = nullptr;

  // Buttons.
  void Pause();
  void Resume();
  void Replay();
  void Next();
  void Home();
  // Starts the level again as Replay does, with the autopilot at the wheel; nothing
  // of the drive is stored.
  void ShowMe();
  // Hands a shown drive's wheel back to the player (any tap or key does).
  void TakeOver();
  // The finish panel's: the drive just finished, again, through the player's
  // controls; the rules run as in the drive but store nothing and ask for no ad,
  // and its end (or a tap, or Escape) brings the same panel back.
  void Watch();
  // Keeps the drive just won where the player can take it (a file in the data
  // folder; in the browser, the page's address); the panel says where.
  void Save();
  // While watching: 1x or 2x, the chase view or the view from above, back to the panel.
  void WatchSpeed();
  void WatchCamera();
  void LeaveWatch();

  // Started by name from the per-frame check.
  engine::Routine GameCompleted();
  engine::Routine GameFailed();

  void awake() override;
  void start() override;
  void update(float dt) override;

  Phase phase() const { return phase_; }
  const LevelMode& mode() const { return mode_; }
  int level() const { return *mode_.level; }
  // A drive the game shows rather than the player's own: its win stores nothing.
  void set_demonstration(bool on) { demonstration_ = on; }
  bool demonstration() const { return demonstration_; }
  // The autopilot is driving a shown drive now.
  bool showing() const { return showing_; }
  // Stars the player's last finish of this visit earned (0: none yet).
  int stars_earned() const { return stars_earned_; }
  // A finished drive is being watched again now.
  bool watching() const { return watching_; }
  // The drive the result panel now up can Watch (and Save, when it was won).
  const std::optional<engine::Replay>& finished_drive() const { return finished_; }
  // The best drive's ghost driving beside the player this visit, or null.
  const ghosts::Ghost* ghost() const { return ghost_; }

 protected:
  explicit LevelFlow(const LevelMode& mode) : mode_(mode) {}

  // Registers what every mode has, under the names the scenes use; the
  // controller registers its own fields before or after (level_flow_describe.h).
  template <class T>
  static void describe_flow(engine::TypeBuilder<T>& t, const LevelMode& mode);

  // The vehicle the pause freezes.
  virtual engine::GameObject* vehicle() const = 0;
  template <class T>
  static void describe_look(engine::TypeBuilder<T>& t);

  // On creation, after the look and the track are drawn.
  virtual void created() {}
  // On start: the level's own objects and the vehicle's start pose.
  virtual void set_up_level(int level) = 0;

  // What every mode shows of a level: its objects and its title switched on, the
  // hint on the mode's first level, `vehicle` (when there is one) put at
  // `start(level)`. For a number outside the mode's levels it does nothing and
  // says false: the vehicle keeps its place in the scene.
  struct StartPose {
    glm::vec3 position;
    glm::quat rotation;
  };
  bool show_level(int level, engine::GameObject* vehicle,
                  const std::function<StartPose(int level)>& start);

  int look() const { return look_; }
  engine::AudioSource& track() const { return *_audio[track_]; }

 private:
  enum class Role { pause, complete, fail };
  engine::Routine ad_interlude(Role role);
  void show_ad_panel(engine::AdMoment moment);
  void flash_chances();
  void name_fail_reason();
  void start_result_ad(const char* name);
  void set_vehicle_kinematic(bool kinematic);
  void store_completed(int level);
  void award_stars();
  void drive_shown(float dt);
  void end_shown();
  void keep_finished(bool won, bool taken);
  void offer_watch(engine::GameObject& panel);
  void start_watching(replays::Watch watch);
  void watch_frame(float dt);
  void say_how_watch_ended(bool completed, std::size_t fed);
  void end_watching();
  void start_ghost();
  void keep_ghost(double seconds);

  const LevelMode& mode_;
  Phase phase_ = Phase::playing;
  bool latch_ = false;  // armed on start; the first flag seen disarms it
  bool demonstration_ = false;
  bool starting_result_ad_ = false;
  int stars_earned_ = 0;
  bool showing_ = false;
  // The drive's poses, kept as the ghost's track when it becomes the best.
  ghosts::Recorder recorder_;
  engine::GameObject* trailer_ = nullptr;  // hitched to the vehicle this level
  ghosts::Ghost* ghost_ = nullptr;
  std::unique_ptr<engine::SelfDrive> pilot_;
  std::uint64_t touches_at_show_ = 0;
  int shown_frames_ = 0;
  double started_at_ = 0.0;  // scaled clock at the level's start, for the par star
  int look_ = 0;
  int track_ = 0;
  engine::RoutineId pause_ad_ = 0;
  static constexpr float kChancesFlash = 1.0f;  // s the chances counter blinks after a hit
  static constexpr glm::vec4 kFlashColor{1.0f, 0.36f, 0.3f, 1.0f};
  std::optional<int> chances_seen_;  // as the last frame showed them
  float flash_left_ = 0.0f;
  std::optional<glm::vec4> chances_color_;  // the counter's own colour, while it blinks
  std::optional<engine::Replay> finished_;  // this visit's finished drive
  bool watching_ = false;
  std::optional<replays::Watch> watch_;  // what is being watched
  float watch_speed_ = 1.0f;
  float watch_past_end_ = 0.0f;  // s since the watched drive's inputs ran out
  float fill_width_ = 0.0f;      // the progress bar's, full
};

}  // namespace kerbside
