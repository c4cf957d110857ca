#include "state/level_flow.h"

#include <cmath>
#include <functional>

#include "platform/core/engine.h"
#include "platform/core/level_par.h"
#include "platform/physics/hitch.h"
#include "platform/physics/physics.h"
#include "state/keys.h"
#include "state/replays.h"
#include "state/scene_names.h"
#include "state/session.h"
#include "state/stars.h"

namespace kerbside {

// ---- a visit's setup ------------------------------------------------------------

void LevelFlow::awake() {
  enter_scene(engine());
  PausePanel->set_active(false);
  // A fresh look and track on every load, replays included.
  if (mode_.looks > 0) look_ = engine().random().range(0, mode_.looks);
  track_ = engine().random().range(0, mode_.tracks);
  if (mode_.looks > 0) PlaneMat->main_texture = PlaneTex[look_];
  created();
  for (engine::AudioSource* a : _audio) a->stop();
  track().play();
}

void LevelFlow::start() {
  enter_scene(engine());
  PausePanel->set_active(false);
  mode_.flags->completed = false;
  mode_.flags->failed = false;
  run::fail_reason = run::FailReason::none;
  latch_ = true;
  phase_ = Phase::playing;
  run::hazards_touched = 0;
  stars_earned_ = 0;
  started_at_ = engine().time().now();
  finished_.reset();
  watching_ = false;
  if (WatchBar) WatchBar->set_active(false);
  engine().start_tape();
  if (run::show_me_next) {
    run::show_me_next = false;
    demonstration_ = true;
    showing_ = true;
    touches_at_show_ = engine().player_touches();
  }
  if (ShowMeBanner) ShowMeBanner->set_active(showing_);
  if (YourTurnPanel) YourTurnPanel->set_active(false);
  if (ShownNote) ShownNote->set_active(false);
  // A number no level of this mode has (a stray static, a hand-written scenario):
  // the scene runs as it is, with nothing switched on, and the log says why.
  if (level() != 0 && (level() < mode_.first_level || level() > mode_.last_level))
    engine().log().error("level " + std::to_string(level()) +
                         " is not one of this mode's levels (" + std::to_string(mode_.first_level) +
                         " to " + std::to_string(mode_.last_level) +
                         "): the scene runs without one");
  set_up_level(level());
  start_ghost();
  if (music_on(engine().settings()))
    track().play();
  else
    track().stop();
  // A drive asked to be watched is driven from here, through the player's controls.
  if (std::optional<replays::Watch> w = replays::take_watch()) {
    if (WatchBar && w->drive.scene == game_object().scene().name() && w->drive.level == level())
      start_watching(std::move(*w));
    else
      engine().stop_feed();  // not this level's: the player drives
  }
}

bool LevelFlow::show_level(int level, engine::GameObject* vehicle,
                           const std::function<StartPose(int level)>& start) {
  if (level < mode_.first_level || level > mode_.last_level) return false;
  if (level == mode_.first_level) handmovingpanel->set_active(true);
  Lvl[level]->set_active(true);
  lvlimg[level]->set_active(true);
  if (vehicle) {
    const StartPose pose = start(level);
    vehicle->set_position(pose.position);
    vehicle->set_rotation(pose.rotation);
  }
  return true;
}

// ---- the per-frame check ----------------------------------------------------------

void LevelFlow::update(float dt) {
  RemainingChances->text = std::to_string(*mode_.chances);
  flash_chances();
  if (watching_) {
    watch_frame(dt);
    return;
  }
  if (showing_) drive_shown(dt);
  if (phase_ == Phase::playing || phase_ == Phase::paused)
    recorder_.sample(static_cast<std::uint32_t>(engine().tape().size()), vehicle(), trailer_);
  switch (check_level_end(mode_.flags->failed, mode_.flags->completed, latch_)) {
    case LevelEnd::failed:
      phase_ = Phase::ending;
      TakeOver();
      name_fail_reason();
      keep_finished(false, false);
      start_routine("GameFailed");
      break;
    case LevelEnd::completed:
      phase_ = Phase::ending;
      if (demonstration_ && YourTurnPanel) {
        end_shown();
        break;
      }
      // The first level counts as completed at once; the others when the
      // sequence starts.
      if (level() == mode_.first_level) store_completed(level());
      start_routine("GameCompleted");
      {
        const std::uint64_t won_before = replays::drives_won();
        award_stars();  // after the level's own key, which matters more if saving fails
        keep_finished(true, replays::drives_won() != won_before);
      }
      break;
    case LevelEnd::none:
      break;
  }
}

// A chance lost shows at once: the counter blinks red for a second (the hit's own
// knock and shake come from the vehicle's HitFeedback), so two quick hits read as two.
void LevelFlow::flash_chances() {
  if (chances_seen_ && *mode_.chances < *chances_seen_) flash_left_ = kChancesFlash;
  chances_seen_ = *mode_.chances;
  if (flash_left_ <= 0.0f) return;
  if (!chances_color_) chances_color_ = RemainingChances->text_color;
  flash_left_ -= engine().time().unscaled_delta();
  const bool lit = flash_left_ > 0.0f && std::fmod(flash_left_, 0.25f) >= 0.125f;
  RemainingChances->text_color = lit ? kFlashColor : *chances_color_;
  if (flash_left_ <= 0.0f) flash_left_ = 0.0f;
}

// The fail panel names the cause: its title and the line under it, where the scene
// has them. A failure with no cause noted keeps the panel as the scene wrote it.
void LevelFlow::name_fail_reason() {
  const char* title = nullptr;
  const char* note = nullptr;
  switch (run::fail_reason) {
    case run::FailReason::load_lost:
      title = "LOAD LOST";
      note = "The load fell off: gently does it";
      break;
    case run::FailReason::no_chances:
      title = "OUT OF CHANCES";
      note = "Two hits used up both chances";
      break;
    case run::FailReason::off_road:
      title = "OFF THE ROAD";
      note = "The truck left the road";
      break;
    case run::FailReason::none:
      return;
  }
  for (auto& child : FailPanel->children()) {
    auto* t = child->get<engine::Text>();
    if (!t) continue;
    if (child->name() == "Title") t->text = title;
    if (child->name() == "Reason") t->text = note;
  }
}

void LevelFlow::store_completed(int level) {
  if (!demonstration_) keys::mark_completed(engine().settings(), level);
}

namespace {

// Every widget of `T` on `panel` and below it.
template <class T>
void each_below(engine::GameObject& panel, const std::function<void(T&)>& f) {
  if (auto* t = panel.get<T>()) f(*t);
  for (auto& c : panel.children()) each_below<T>(*c, f);
}

}  // namespace

void LevelFlow::award_stars() {
  // A level number outside the mode's levels (a stray field) has no stars to keep.
  if (demonstration_ || level() < mode_.first_level || level() > mode_.last_level) return;
  const engine::LevelPar* par = engine::find_level_par(game_object().scene(), level());
  const stars::Finish finish{run::hazards_touched, engine().time().now() - started_at_,
                             par ? par->seconds : 0.0};
  stars_earned_ = stars::earned(finish);
  stars::record(engine().records(), level(), stars_earned_);
  if (const engine::GameObject* v = vehicle()) {
    const glm::vec3 p = v->position();
    const float end[3] = {p.x, p.y, p.z};
    if (replays::won(engine(), game_object().scene().name(), level(), stars_earned_, end))
      keep_ghost(finish.seconds);
  }
  each_below<engine::StarMark>(*CompletePanel, [&](engine::StarMark& m) {
    if (m.key.empty()) m.count = stars_earned_;
  });
  each_below<engine::Text>(*CompletePanel, [&](engine::Text& t) {
    if (t.game_object().name() == "StarNote") t.text = stars::explain(finish);
    // The ghost's time beside the player's, when a ghost drove this visit.
    if (t.game_object().name() == "GhostNote")
      t.text = ghost_ && ghost_->game_object().active()
                   ? "You " + ghosts::seconds_text(finish.seconds) + " · Ghost " +
                         ghosts::seconds_text(ghost_->track().seconds)
                   : std::string();
  });
}

// ---- the ghost ------------------------------------------------------------------------

// The best drive's ghost, when the player has one of this level on this build and
// the options want it; never for a shown drive.
void LevelFlow::start_ghost() {
  ghost_ = nullptr;
  trailer_ = nullptr;
  engine::GameObject* v = vehicle();
  if (v)
    for (engine::Hitch* h : game_object().scene().all<engine::Hitch>())
      if (h->tractor == v && h->game_object().active()) trailer_ = &h->game_object();
  recorder_.start(trailer_ ? 2 : 1);
  if (!v || demonstration_ || !ghosts::enabled(engine().records())) return;
  std::optional<ghosts::Track> track =
      ghosts::usable(engine(), game_object().scene().name(), level());
  if (!track || (track->parts > 1) != (trailer_ != nullptr)) return;
  ghost_ = &ghosts::Ghost::build(std::move(*track), *v, trailer_);
}

// The drive just became the level's best: its poses become the ghost's track. A
// track that cannot be kept leaves an empty record, so no older ghost outlives
// the best drive it was of.
void LevelFlow::keep_ghost(double seconds) {
  const std::string name = replays::record_name(game_object().scene().name(), level());
  if (name.empty()) return;
  recorder_.sample(static_cast<std::uint32_t>(engine().tape().size()), vehicle(), trailer_, true);
  ghosts::Track t;
  t.build = engine::build_id();
  t.scene = game_object().scene().name();
  t.level = level();
  t.level_hash = replays::level_hash(engine(), t.scene, t.level);
  t.seconds = static_cast<float>(seconds);
  t.parts = recorder_.parts();
  t.samples = recorder_.samples();
  engine().records().set_blob(ghosts::kRecords, name, ghosts::encode(t));
}

// ---- a shown drive -------------------------------------------------------------------

void LevelFlow::drive_shown(float dt) {
  const engine::VehicleInput& in = engine().input();
  const bool pressed = in.throttle != 0.0f || in.steer != 0.0f || in.brake;
  if (pressed || engine().player_touches() != touches_at_show_) {
    TakeOver();
    return;
  }
  // The restarted level and its banner are drawn before the first plan, which may
  // take a moment.
  if (!pilot_ && ++shown_frames_ < 3) return;
  if (!pilot_) pilot_ = engine::make_self_drive(engine());
  if (!pilot_) {  // nothing here can drive: the player has the wheel
    TakeOver();
    return;
  }
  pilot_->step(dt);
}

void LevelFlow::TakeOver() {
  if (!showing_) return;
  showing_ = false;
  if (pilot_) pilot_->release();
  pilot_.reset();
  if (ShowMeBanner) ShowMeBanner->set_active(false);
  // The rest of the drive is the player's, but the level was shown: say so now,
  // so that reaching the goal is no surprise.
  if (phase_ == Phase::playing && ShownNote) ShownNote->set_active(true);
}

// On the goal: no result, no ad, only the panel that hands the level over.
void LevelFlow::end_shown() {
  const bool players_finish = !showing_;
  TakeOver();
  phase_ = Phase::ended;
  Controlbtnzpanel->set_active(false);
  if (ShownNote) ShownNote->set_active(false);
  if (players_finish)
    if (engine::GameObject* note = YourTurnPanel->child("Note"))
      if (auto* text = note->get<engine::Text>())
        text->text = "A shown level does not count: Replay to play it";
  YourTurnPanel->set_active(true);
}

void LevelFlow::ShowMe() {
  run::show_me_next = true;
  Replay();
}

// ---- sequences --------------------------------------------------------------------

engine::Routine LevelFlow::GameCompleted() {
  const int n = level();
  if (n > mode_.first_level && n <= mode_.last_level) store_completed(n);
  co_await engine::wait(mode_.complete_wait);
  track().stop();
  engine().audio().cue("win");
  show_ad_panel(engine::AdMoment::result);
  if (mode_.panel_with_ad) {
    CompletePanel->set_active(true);
    engine().ads().result_panel_up();
  }
  Controlbtnzpanel->set_active(false);
  start_result_ad(mode_.complete_ad);
}

engine::Routine LevelFlow::GameFailed() {
  co_await engine::wait(mode_.fail_wait);
  show_ad_panel(engine::AdMoment::result);
  if (mode_.panel_with_ad) {
    FailPanel->set_active(true);
    engine().ads().result_panel_up();
  }
  Controlbtnzpanel->set_active(false);
  track().stop();
  engine().audio().cue("fail");
  start_result_ad(mode_.fail_ad);
}

// The panel's ads are asked for as ever; the moment tells the service what the
// player is in the middle of, for what it shows.
void LevelFlow::show_ad_panel(engine::AdMoment moment) {
  engine::Ads& ads = engine().ads();
  ads.set_moment(moment);
  AdsPanel->set_active(true);
  ads.set_moment(engine::AdMoment::other);
}

void LevelFlow::start_result_ad(const char* name) {
  starting_result_ad_ = true;
  start_routine(name);
  starting_result_ad_ = false;
}

engine::Routine LevelFlow::ad_interlude(Role role) {
  const bool result = starting_result_ad_;  // read in the first step, inside start_routine
  co_await engine::wait(mode_.ad_wait);
  if (mode_.ad_wait_after > 0) co_await engine::wait(mode_.ad_wait_after);
  AdsPanel->set_active(false);
  if (!mode_.panel_with_ad) {
    engine::GameObject* panel = role == Role::pause      ? PausePanel
                                : role == Role::complete ? CompletePanel
                                                         : FailPanel;
    panel->set_active(true);
  }
  engine().time().set_scale(mode_.frozen_scale);
  // A pause interlude still running when the end was seen freezes the game over
  // the end (the result waits for Resume); only the result's own brings it up.
  if (result) {
    phase_ = Phase::ended;
    engine().ads().result_panel_up();
  }
}

// ---- buttons ----------------------------------------------------------------------

void LevelFlow::set_vehicle_kinematic(bool kinematic) {
  if (auto* rb = vehicle()->get<engine::Rigidbody>()) rb->kinematic = kinematic;
}

void LevelFlow::Pause() {
  TakeOver();  // the pause is a tap like any other
  // The vehicle and the world freeze at once (the vehicle is held too, as it
  // always was); the game's clock keeps running until the panel is up.
  set_vehicle_kinematic(true);
  engine().hold_physics(true);
  show_ad_panel(engine::AdMoment::pause);
  if (mode_.panel_with_ad) PausePanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  track().pause();
  if (phase_ == Phase::playing) phase_ = Phase::paused;
  pause_ad_ = start_routine(mode_.pause_ad);
}

void LevelFlow::Resume() {
  engine().time().set_scale(1);
  set_vehicle_kinematic(false);
  engine().hold_physics(false);
  Controlbtnzpanel->set_active(true);
  PausePanel->set_active(false);
  const bool ending = phase_ == Phase::ending || phase_ == Phase::ended;
  if (!ending) phase_ = Phase::playing;
  // Left running, the pause's interlude would close the ads later and slow the
  // game with no panel up. A result sequence started meanwhile keeps the ad
  // panel: it is its own now.
  if (mode_.resume_ends_pause_ad && routine_running(pause_ad_)) {
    stop_routine(pause_ad_);
    if (!ending) AdsPanel->set_active(false);
  }
  if (music_on(engine().settings())) track().play();
}

void LevelFlow::Replay() {
  if (mode_.replay_resets_time) engine().time().set_scale(1);
  Controlbtnzpanel->set_active(true);
  set_vehicle_kinematic(false);
  engine().reload_scene();
}

void LevelFlow::Next() {
  Controlbtnzpanel->set_active(true);
  if (level() < mode_.last_level) {
    ++*mode_.level;
    engine().reload_scene();
    return;
  }
  engine().load_scene(mode_.after_last);
  if (mode_.leaving_hides_banners) hide_banners(engine().ads());
}

void LevelFlow::Home() {
  engine().load_scene(scenes::MainMenu);
  ++run::counter;
  log_music_choice(engine());
  if (mode_.leaving_hides_banners) hide_banners(engine().ads());
}

}  // namespace kerbside
