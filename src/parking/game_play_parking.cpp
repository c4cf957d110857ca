#include "parking/game_play_parking.h"

#include <string>

#include "frontend/main_menu.h"
#include "parking/player.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "state/session.h"

namespace kerbside {

bool GamePlayParking::iscompleted = false;
bool GamePlayParking::isFailed = false;

void GamePlayParking::describe(engine::TypeBuilder<GamePlayParking>& t) {
  t.field("player", &GamePlayParking::player)
      .field("CompletePanel", &GamePlayParking::CompletePanel)
      .field("FailPanel", &GamePlayParking::FailPanel)
      .field("PausePanel", &GamePlayParking::PausePanel)
      .field("AdsPanel", &GamePlayParking::AdsPanel)
      .field("Controlbtnzpanel", &GamePlayParking::Controlbtnzpanel)
      .field("RemainingChances", &GamePlayParking::RemainingChances)
      .field("_audio", &GamePlayParking::_audio)
      .family("Lvl", engine::range(1, kLevels), &GamePlayParking::Lvl)
      .family("lvlimg", engine::range(1, kLevels), &GamePlayParking::lvlimg)
      .field("Barrel", &GamePlayParking::Barrel)
      .field("Box1", &GamePlayParking::Box1)
      .field("Box2", &GamePlayParking::Box2)
      .field("Box3", &GamePlayParking::Box3)
      .field("handmovingpanel", &GamePlayParking::handmovingpanel)
      .field("pos", &GamePlayParking::pos)
      .field("PlaneTex", &GamePlayParking::PlaneTex)
      .field("PlaneMat", &GamePlayParking::PlaneMat)
      .op("Pause", &GamePlayParking::Pause)
      .op("Resume", &GamePlayParking::Resume)
      .op("Replay", &GamePlayParking::Replay)
      .op("Next", &GamePlayParking::Next)
      .op("Home", &GamePlayParking::Home)
      .routine("GameCompleted", &GamePlayParking::GameCompleted)
      .routine("GameFailed", &GamePlayParking::GameFailed)
      .routine("LoadAd", &GamePlayParking::LoadAd)
      .routine("LoadAd1", &GamePlayParking::LoadAd1)
      .routine("LoadAd2", &GamePlayParking::LoadAd2)
      .static_field("iscompleted", &iscompleted)
      .static_field("isFailed", &isFailed)
      // The setup indexes these lists by level and by random draw: a short list is
      // a broken scene, caught at load rather than mid-level.
      .check([](GamePlayParking& g, engine::LoadContext& ctx) {
        if (g.player.empty()) ctx.fail("player needs the vehicle as its first entry");
        if (g._audio.size() < 3) ctx.fail("_audio needs at least 3 music tracks");
        if (g.PlaneTex.size() < 7) ctx.fail("PlaneTex needs at least 7 textures");
        if (g.pos.size() < kLevels) ctx.fail("pos needs a start marker for each of the 40 levels");
      });
}
KERB_COMPONENT(GamePlayParking)

// ---- level setup ----------------------------------------------------------------

void GamePlayParking::awake() {
  engine().time().set_scale(1);
  PausePanel->set_active(false);
  // A fresh look and track on every load, replays included.
  ind = engine().random().range(0, 7);
  adio = engine().random().range(0, 3);
  PlaneMat->main_texture = PlaneTex[ind];
  for (engine::AudioSource* a : _audio) a->stop();
  _audio[adio]->play();
}

void GamePlayParking::start() {
  engine().time().set_scale(1);
  playerTag = player[0];
  PausePanel->set_active(false);
  iscompleted = false;
  isFailed = false;
  checkCF = true;

  const int n = MainMenu::LevelNo;
  const bool known_level = n >= 1 && n <= kLevels;
  if (known_level) {
    if (n == 1) handmovingpanel->set_active(true);
    Lvl[n]->set_active(true);
    lvlimg[n]->set_active(true);
    load_of(n)->set_active(true);
  }

  if (!music_on(engine().settings()))
    track()->stop();
  else
    track()->play();

  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
  engine().time().set_scale(1);

  // Outside 1…40 there is no marker: the vehicle keeps its place in the scene.
  if (known_level) {
    engine::GameObject* marker = pos[n - 1];
    playerTag->set_position(marker->position());
    playerTag->set_rotation(marker->rotation());
  }
}

// Barrel, Box1, Box2, Box3, Barrel, … with the level number.
engine::GameObject* GamePlayParking::load_of(int level) const {
  switch ((level - 1) % 4) {
    case 0:
      return Barrel;
    case 1:
      return Box1;
    case 2:
      return Box2;
    default:
      return Box3;
  }
}

engine::AudioSource* GamePlayParking::track() const {
  return _audio[adio];
}

void GamePlayParking::set_vehicle_kinematic(bool kinematic) {
  if (auto* rb = player[0]->get<engine::Rigidbody>()) rb->kinematic = kinematic;
}

// ---- per-frame check --------------------------------------------------------------

void GamePlayParking::update(float) {
  RemainingChances->text = std::to_string(Player::printChance);
  switch (check_level_end(isFailed, iscompleted, checkCF)) {
    case LevelEnd::failed:
      start_routine("GameFailed");
      break;
    case LevelEnd::completed:
      if (MainMenu::LevelNo == 1) keys::mark_completed(engine().settings(), 1);
      start_routine("GameCompleted");
      break;
    case LevelEnd::none:
      break;
  }
}

// ---- sequences --------------------------------------------------------------------

engine::Routine GamePlayParking::GameCompleted() {
  const int n = MainMenu::LevelNo;
  if (n >= 2 && n <= kLevels) keys::mark_completed(engine().settings(), n);
  co_await engine::wait(0.01);
  track()->stop();
  AdsPanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  start_routine("LoadAd1");
}

engine::Routine GamePlayParking::LoadAd1() {
  return ad_then_panel(engine(), AdsPanel, CompletePanel);
}

engine::Routine GamePlayParking::GameFailed() {
  co_await engine::wait(0.5);
  AdsPanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  track()->stop();
  start_routine("LoadAd2");
}

engine::Routine GamePlayParking::LoadAd2() {
  return ad_then_panel(engine(), AdsPanel, FailPanel);
}

engine::Routine GamePlayParking::LoadAd() {
  return ad_then_panel(engine(), AdsPanel, PausePanel);
}

// ---- buttons ----------------------------------------------------------------------

void GamePlayParking::Pause() {
  set_vehicle_kinematic(true);
  AdsPanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  track()->pause();
  start_routine("LoadAd");
}

void GamePlayParking::Resume() {
  engine().time().set_scale(1);
  set_vehicle_kinematic(false);
  Controlbtnzpanel->set_active(true);
  PausePanel->set_active(false);
  if (music_on(engine().settings())) track()->play();
}

void GamePlayParking::Replay() {
  engine().time().set_scale(1);
  Controlbtnzpanel->set_active(true);
  set_vehicle_kinematic(false);
  engine().reload_scene();
}

void GamePlayParking::Next() {
  Controlbtnzpanel->set_active(true);
  if (MainMenu::LevelNo <= kLevels - 1) {
    ++MainMenu::LevelNo;
    engine().reload_scene();
    return;
  }
  // Past the last parking level: back to the menu, without the game's banners.
  engine().load_scene(scenes::MainMenu);
  hide_banners(engine().ads());
}

void GamePlayParking::Home() {
  engine().load_scene(scenes::MainMenu);
  ++MainMenu::counter;
  log_music_choice(engine());
  hide_banners(engine().ads());
}

}  // namespace kerbside
