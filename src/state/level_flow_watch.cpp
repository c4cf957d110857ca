// A finished drive watched again, and kept: the result panels' Watch and Save.
//
// Watch reloads the level and drives it with the finished drive's steps through
// the player's controls, as a replay is checked, so the rules see the same drive:
// the same hits, the same goal. Nothing of it is stored (no key, no stars, no best
// drive) and no ad is asked for; its end, a tap or Escape brings back the panel it
// was started from, as it was.
#include <cstdio>
#include <ctime>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/chase_camera.h"
#include "state/keys.h"
#include "state/level_flow.h"
#include "state/session.h"

namespace kerbside {

namespace {

// The result panel a watch goes back to, as the player left it: its texts and
// stars by their place under the panel (the reload builds new objects), and the
// ground's look, which the reload draws again.
struct PanelSnapshot {
  std::string scene;
  int level = 0;
  bool failed = false;
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::pair<std::string, int>> stars;
  int look = 0;
};

std::optional<PanelSnapshot>& snapshot() {
  static std::optional<PanelSnapshot> s;
  return s;
}

// Every object under `panel` with its path from there ("Stars", "Box/Line").
void each_below(engine::GameObject& panel, const std::string& prefix,
                const std::function<void(const std::string&, engine::GameObject&)>& f) {
  for (auto& c : panel.children()) {
    const std::string path = prefix.empty() ? c->name() : prefix + "/" + c->name();
    f(path, *c);
    each_below(*c, path, f);
  }
}

template <class T>
T* component_at(engine::GameObject& panel, const std::string& path) {
  T* found = nullptr;
  each_below(panel, "", [&](const std::string& p, engine::GameObject& o) {
    if (!found && p == path) found = o.get<T>();
  });
  return found;
}

std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", s);
  return buf;
}

}  // namespace

// A drive a panel can offer: the won one the replays have just taken (`taken`:
// none when the tape ran out), or the tape of a failed one (stars 0; it is not
// kept anywhere).
void LevelFlow::keep_finished(bool won, bool taken) {
  finished_.reset();
  if (won) {
    const std::optional<engine::Replay>& last = replays::last_drive();
    if (taken && last && last->scene == game_object().scene().name() && last->level == level())
      finished_ = *last;
  } else if (!engine().tape_full() && !engine().tape().empty()) {
    engine::Replay drive;
    drive.build = engine::build_id();
    drive.scene = game_object().scene().name();
    drive.level = level();
    drive.steps = engine().tape();
    finished_ = std::move(drive);
  }
  offer_watch(*CompletePanel);
  offer_watch(*FailPanel);
}

// The panel's Watch shows only with a drive to watch, and Save only with a won one.
void LevelFlow::offer_watch(engine::GameObject& panel) {
  const bool can_watch = WatchBar && finished_;
  if (engine::GameObject* b = panel.child("WatchButton")) b->set_active(can_watch);
  if (engine::GameObject* b = panel.child("SaveButton"))
    b->set_active(finished_ && finished_->stars > 0);
}

void LevelFlow::Watch() {
  if (watching_ || !finished_ || !WatchBar || phase_ != Phase::ended) return;
  const bool failed = FailPanel->active() && !CompletePanel->active();
  engine::GameObject& panel = failed ? *FailPanel : *CompletePanel;
  PanelSnapshot snap{game_object().scene().name(), level(), failed, {}, {}, look()};
  each_below(panel, "", [&](const std::string& path, engine::GameObject& o) {
    if (auto* t = o.get<engine::Text>()) snap.texts.emplace_back(path, t->text);
    if (auto* m = o.get<engine::StarMark>())
      if (m->key.empty() && m->record.empty()) snap.stars.emplace_back(path, m->count);
  });
  snapshot() = std::move(snap);
  replays::watch(engine(), *finished_, false);
  engine().time().set_scale(1);
  engine().reload_scene();
}

void LevelFlow::start_watching(replays::Watch watch) {
  if (watch.from_file) snapshot().reset();
  watch_ = std::move(watch);
  watching_ = true;
  demonstration_ = true;  // a second guard: nothing of a watched drive is stored
  watch_speed_ = 1.0f;
  watch_past_end_ = 0.0f;
  // The same ground as the drive had.
  if (snapshot() && mode_.looks > 0 && snapshot()->look >= 0 && snapshot()->look < mode_.looks &&
      snapshot()->scene == game_object().scene().name()) {
    look_ = snapshot()->look;
    PlaneMat->main_texture = PlaneTex[look_];
  }
  // The best drive's ghost races the player, not a drive watched again.
  if (ghost_) ghost_->game_object().set_active(false);
  ghost_ = nullptr;
  Controlbtnzpanel->set_active(false);
  handmovingpanel->set_active(false);
  if (ShowMeBanner) ShowMeBanner->set_active(false);
  WatchBar->set_active(true);
  if (auto* b = component_at<engine::Button>(*WatchBar, "SpeedButton")) b->label = "1x";
  if (auto* b = component_at<engine::Button>(*WatchBar, "CameraButton"))
    for (engine::ChaseCamera* c : game_object().scene().all<engine::ChaseCamera>())
      if (c->game_object().active()) b->label = c->top_view() ? "Top" : "Chase";
  if (auto* track = component_at<engine::Panel>(*WatchBar, "Track"))
    if (auto* fill = component_at<engine::Panel>(*WatchBar, "Track/Fill")) {
      fill_width_ = track->rect.z - 2.0f * (fill->rect.x - track->rect.x);
      fill->rect.z = 0.0f;
    }
}

void LevelFlow::watch_frame(float dt) {
  const std::size_t steps = watch_->drive.steps.size();
  const std::size_t fed = engine().feeding() ? engine().fed() : steps;
  if (auto* fill = component_at<engine::Panel>(*WatchBar, "Track/Fill"))
    fill->rect.z = steps == 0 ? fill_width_
                              : fill_width_ * static_cast<float>(fed) / static_cast<float>(steps);
  // The level's own end (the goal, a failure) ends the watch; so does a drive whose
  // inputs ran out a while ago without one.
  if (fed >= steps) watch_past_end_ += dt;
  const LevelEnd end = check_level_end(mode_.flags->failed, mode_.flags->completed, latch_);
  if (end != LevelEnd::none || watch_past_end_ > 2.0f) {
    say_how_watch_ended(end == LevelEnd::completed, fed);
    end_watching();
  }
}

// The log says whether the drive watched to its end went as it did: a watch that
// ends elsewhere is a fault worth a bug report (the replay is the reproduction).
void LevelFlow::say_how_watch_ended(bool completed, std::size_t fed) {
  const engine::Replay& d = watch_->drive;
  const std::string what = "watched " + replays::record_name(d.scene, d.level);
  const bool won = d.stars > 0;
  std::string differs;
  if (completed != won)
    differs = completed ? "it reached the goal" : "it did not reach the goal";
  else if (fed + 8 < d.steps.size() || fed > d.steps.size())
    differs =
        "it ended after " + std::to_string(fed) + " steps of " + std::to_string(d.steps.size());
  else if (won)
    if (const engine::GameObject* v = vehicle()) {
      const glm::vec3 p = v->position();
      const float off = glm::length(p - glm::vec3(d.end[0], d.end[1], d.end[2]));
      if (!(off <= 1e-3f)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "it stopped %.3f m from where it did",
                      static_cast<double>(off));
        differs = buf;
      }
    }
  engine().log().write(differs.empty() ? what + ": ended as driven"
                                       : what + ": ended differently: " + differs);
}

void LevelFlow::end_watching() {
  if (!watching_) return;
  watching_ = false;
  phase_ = Phase::ended;
  latch_ = false;  // a flag raised behind the panel now starts no result sequence
  engine().stop_feed();
  WatchBar->set_active(false);
  Controlbtnzpanel->set_active(false);
  track().stop();
  engine().time().set_scale(mode_.frozen_scale);
  finished_ = watch_->drive;
  const std::optional<PanelSnapshot>& snap = snapshot();
  const bool same = snap && snap->scene == game_object().scene().name() && snap->level == level();
  engine::GameObject& panel = same && snap->failed ? *FailPanel : *CompletePanel;
  if (same) {
    for (const auto& [path, text] : snap->texts)
      if (auto* t = component_at<engine::Text>(panel, path)) t->text = text;
    for (const auto& [path, count] : snap->stars)
      if (auto* m = component_at<engine::StarMark>(panel, path)) m->count = count;
  } else {
    // A replay opened from a file or a link: the panel shows how it was recorded.
    const engine::Replay& d = watch_->drive;
    if (auto* m = component_at<engine::StarMark>(panel, "Stars")) m->count = d.stars;
    if (auto* t = component_at<engine::Text>(panel, "StarNote"))
      t->text = "A replay: " + seconds_text(d.seconds()) + ", " + std::to_string(d.stars) +
                (d.stars == 1 ? " star" : " stars") + " as recorded (nothing is stored)";
    // Someone else's drive opens no lock: Replay plays this level only when the
    // player may play it, and Next goes on only once they have finished it.
    const engine::Settings& settings = engine().settings();
    const int n = level();
    const bool open = n == mode_.first_level || settings.get(keys::level(n - 1)) == 1;
    if (engine::GameObject* b = panel.child("ReplayButton")) b->set_active(open);
    if (engine::GameObject* b = panel.child("NextButton"))
      b->set_active(settings.get(keys::level(n)) == 1);
  }
  watch_.reset();
  offer_watch(panel);
  panel.set_active(true);
}

void LevelFlow::LeaveWatch() {
  end_watching();
}

void LevelFlow::WatchSpeed() {
  if (!watching_) return;
  watch_speed_ = watch_speed_ > 1.5f ? 1.0f : 2.0f;
  engine().time().set_scale(watch_speed_);
  if (auto* b = component_at<engine::Button>(*WatchBar, "SpeedButton"))
    b->label = watch_speed_ > 1.5f ? "2x" : "1x";
}

void LevelFlow::WatchCamera() {
  if (!watching_) return;
  for (engine::ChaseCamera* c : game_object().scene().all<engine::ChaseCamera>()) {
    if (!c->game_object().active()) continue;
    c->SwitchView();
    if (auto* b = component_at<engine::Button>(*WatchBar, "CameraButton"))
      b->label = c->top_view() ? "Top" : "Chase";
  }
}

void LevelFlow::Save() {
  if (watching_ || !finished_ || finished_->stars <= 0) return;
  engine::Text* note = component_at<engine::Text>(*CompletePanel, "SaveNote");
  const std::vector<std::uint8_t> bytes = engine::encode_replay(*finished_);
  engine::Device::Kept kept;
  if (bytes.empty())
    kept = {false, "the drive is too long to keep"};
  else
    kept = engine().device().keep_replay(replays::file_name(*finished_, std::time(nullptr)), bytes);
  if (note) {
    note->text = kept.ok ? "Saved in " + kept.line : "Not saved: " + kept.line;
    note->text_color =
        kept.ok ? glm::vec4(0.87f, 0.91f, 0.94f, 1.0f) : glm::vec4(1.0f, 0.48f, 0.4f, 1.0f);
  }
}

}  // namespace kerbside
