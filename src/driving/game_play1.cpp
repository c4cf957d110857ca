#include "driving/game_play1.h"

#include <glm/gtc/quaternion.hpp>
#include <string>

#include "driving/driving_levels.h"
#include "driving/level_selection.h"
#include "frontend/main_menu.h"
#include "parking/player.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "state/session.h"

namespace kerbside {

bool GamePlay1::iscompleted = false;
bool GamePlay1::isFailed = false;

void GamePlay1::describe(engine::TypeBuilder<GamePlay1>& t) {
  const auto levels = engine::range(driving::kFirstLevel, driving::kLastLevel);
  t.field("player", &GamePlay1::player)
      .family("Lvl", levels, &GamePlay1::Lvl)
      .family("lvlimg", levels, &GamePlay1::lvlimg)
      .field("FailPanel", &GamePlay1::FailPanel)
      .field("CompletePanel", &GamePlay1::CompletePanel)
      .field("PausePanel", &GamePlay1::PausePanel)
      .field("handmovingpanel", &GamePlay1::handmovingpanel)
      .field("Controlbtnzpanel", &GamePlay1::Controlbtnzpanel)
      .field("AdsPanel", &GamePlay1::AdsPanel)
      .field("RemainingChances", &GamePlay1::RemainingChances)
      .field("_audio", &GamePlay1::_audio)
      .field("PlaneTex", &GamePlay1::PlaneTex)
      .field("PlaneMat", &GamePlay1::PlaneMat)
      .field("df", &GamePlay1::df)
      .field("fogcolor", &GamePlay1::fogcolor)
      .op("Pause", &GamePlay1::Pause)
      .op("Resume", &GamePlay1::Resume)
      .op("Next", &GamePlay1::Next)
      .op("Replay", &GamePlay1::Replay)
      .op("Home", &GamePlay1::Home)
      .op("Levels", &GamePlay1::Levels)
      .op("controlchange", &GamePlay1::controlchange)
      .routine("GameCompleted", &GamePlay1::GameCompleted)
      .routine("GameFailed", &GamePlay1::GameFailed)
      .routine("LoadAd", &GamePlay1::LoadAd)
      .static_field("iscompleted", &iscompleted)
      .static_field("isFailed", &isFailed)
      .check([](GamePlay1& g, engine::LoadContext& ctx) {
        // The look and track are drawn at random: a short list would fail only
        // on some loads, so it is caught here.
        if (g.PlaneTex.size() < kLooks) ctx.fail("PlaneTex needs 7 textures, one per look");
        if (g.fogcolor.size() < kLooks) ctx.fail("fogcolor needs 7 colours, one per look");
        if (g._audio.size() < kTracks) ctx.fail("_audio needs 4 music tracks");
        if (!g.player->get<engine::Rigidbody>()) ctx.fail("player has no Rigidbody");
      });
}
KERB_COMPONENT(GamePlay1)

// ---- level setup ------------------------------------------------------------

void GamePlay1::awake() {
  engine().time().set_scale(1);
  PausePanel->set_active(false);
  ind = engine().random().range(0, kLooks);
  adio = engine().random().range(0, kTracks);
  playerTag = scene().find_with_tag("Player");
  PlaneMat->main_texture = PlaneTex[ind];
  for (engine::AudioSource* a : _audio) a->stop();
  track().play();
}

void GamePlay1::start() {
  engine().time().set_scale(1);
  PausePanel->set_active(false);
  // One look index: the sky and the fog match the ground texture drawn on creation.
  df->color = fogcolor[ind];
  if (auto* cam = df->game_object().get<engine::Camera>()) cam->background = fogcolor[ind];

  iscompleted = false;
  isFailed = false;
  checkCF = true;

  const int L = LevelSelection::LevelNo;
  if (L >= driving::kFirstLevel && L <= driving::kLastLevel) {
    if (L == 1) handmovingpanel->set_active(true);
    Lvl[L]->set_active(true);
    lvlimg[L]->set_active(true);
    const driving::StartPose& s = driving::start_of(L);
    if (playerTag) {
      playerTag->set_position({s.x, s.y, s.z});
      playerTag->set_rotation(glm::angleAxis(s.heading, glm::vec3(0.0f, 1.0f, 0.0f)));
    }
  }

  if (!music_on(engine().settings()))
    track().stop();
  else
    track().play();
}

// ---- per-frame check ----------------------------------------------------------

void GamePlay1::update(float) {
  RemainingChances->text = std::to_string(Player::printChance);
  switch (check_level_end(isFailed, iscompleted, checkCF)) {
    case LevelEnd::failed:
      start_routine("GameFailed");
      break;
    case LevelEnd::completed:
      if (LevelSelection::LevelNo == 1) keys::mark_completed(engine().settings(), 1);
      start_routine("GameCompleted");
      break;
    case LevelEnd::none:
      break;
  }
}

// ---- end sequences ------------------------------------------------------------

engine::Routine GamePlay1::GameCompleted() {
  const int L = LevelSelection::LevelNo;
  if (L >= 2 && L <= driving::kLastLevel) keys::mark_completed(engine().settings(), L);
  co_await engine::wait(0.1);
  track().stop();
  AdsPanel->set_active(true);
  CompletePanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  start_routine("LoadAd");
}

engine::Routine GamePlay1::GameFailed() {
  co_await engine::wait(0.5);
  AdsPanel->set_active(true);
  FailPanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  track().stop();
  start_routine("LoadAd");
}

engine::Routine GamePlay1::LoadAd() {
  co_await engine::wait(2.0);
  co_await engine::wait(0.2);
  AdsPanel->set_active(false);
  engine().time().set_scale(0.001f);
}

// ---- buttons ------------------------------------------------------------------

void GamePlay1::set_player_kinematic(bool kinematic) {
  if (auto* rb = player->get<engine::Rigidbody>()) rb->kinematic = kinematic;
}

void GamePlay1::Pause() {
  AdsPanel->set_active(true);
  PausePanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  set_player_kinematic(true);
  track().pause();
  pause_ad_ = start_routine("LoadAd");
}

void GamePlay1::Resume() {
  Controlbtnzpanel->set_active(true);
  set_player_kinematic(false);
  engine().time().set_scale(1);
  PausePanel->set_active(false);
  // Left running, the pause's interlude would close the ads later and slow the
  // game to 0.001 with no panel up. A result sequence started meanwhile keeps the
  // ad panel: it is its own now.
  if (routine_running(pause_ad_)) {
    stop_routine(pause_ad_);
    if (checkCF) AdsPanel->set_active(false);
  }
  if (music_on(engine().settings())) track().play();
}

void GamePlay1::Next() {
  Controlbtnzpanel->set_active(true);
  const int L = LevelSelection::LevelNo;
  if (L >= driving::kLastLevel) {
    engine().load_scene(scenes::LevelSelection);
  } else {
    LevelSelection::LevelNo = L + 1;
    engine().reload_scene();
  }
}

void GamePlay1::Replay() {
  Controlbtnzpanel->set_active(true);
  set_player_kinematic(false);
  engine().reload_scene();
}

void GamePlay1::Home() {
  engine().load_scene(scenes::MainMenu);
  MainMenu::counter += 1;
  log_music_choice(engine());
}

void GamePlay1::Levels() {
  engine().load_scene(scenes::LevelSelection);
}

void GamePlay1::controlchange() {
  auto& s = engine().settings();
  const int c = s.get(keys::Control);
  if (c == 0)
    s.set(keys::Control, 1);
  else if (c == 1)
    s.set(keys::Control, 0);
}

}  // namespace kerbside
