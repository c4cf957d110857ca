#include "cargo/cargo_game_play.h"

#include <string>

#include "frontend/main_menu.h"
#include "parking/player.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "state/session.h"

namespace kerbside {

bool CargoGamePlay::iscompleted = false;
bool CargoGamePlay::isFailed = false;

void CargoGamePlay::describe(engine::TypeBuilder<CargoGamePlay>& t) {
  t.field("player", &CargoGamePlay::player)
      .field("pos", &CargoGamePlay::pos)
      .field("trailer", &CargoGamePlay::trailer)
      .family("Lvl", engine::range(kFirstLevel, kLastLevel), &CargoGamePlay::Lvl)
      .family("lvlimg", engine::range(kFirstLevel, kLastLevel), &CargoGamePlay::lvlimg)
      .field("FailPanel", &CargoGamePlay::FailPanel)
      .field("CompletePanel", &CargoGamePlay::CompletePanel)
      .field("PausePanel", &CargoGamePlay::PausePanel)
      .field("handmovingpanel", &CargoGamePlay::handmovingpanel)
      .field("Controlbtnzpanel", &CargoGamePlay::Controlbtnzpanel)
      .field("AdsPanel", &CargoGamePlay::AdsPanel)
      .field("RemainingChances", &CargoGamePlay::RemainingChances)
      .field("_audio", &CargoGamePlay::_audio)
      .field("Barrel", &CargoGamePlay::Barrel)
      .field("Box1", &CargoGamePlay::Box1)
      .field("Box2", &CargoGamePlay::Box2)
      .field("Box3", &CargoGamePlay::Box3)
      .op("Pause", &CargoGamePlay::Pause)
      .op("Resume", &CargoGamePlay::Resume)
      .op("Replay", &CargoGamePlay::Replay)
      .op("Next", &CargoGamePlay::Next)
      .op("Home", &CargoGamePlay::Home)
      .routine("GameCompleted", &CargoGamePlay::GameCompleted)
      .routine("GameFailed", &CargoGamePlay::GameFailed)
      .routine("LoadAd", &CargoGamePlay::LoadAd)
      .routine("LoadAd1", &CargoGamePlay::LoadAd1)
      .routine("LoadAd2", &CargoGamePlay::LoadAd2)
      .static_field("iscompleted", &iscompleted)
      .static_field("isFailed", &isFailed)
      // The lists are indexed by level and by track number: a short list is a
      // scene mistake, so it fails the load rather than a level later on.
      .check([](CargoGamePlay& c, engine::LoadContext& ctx) {
        if (!c.player[0]->get<engine::Rigidbody>())
          ctx.fail("player[0] (the truck) has no Rigidbody");
        if (c.pos.size() < kLevels) ctx.fail("pos needs one start marker per level (10)");
        if (c.trailer.size() < kLevels) ctx.fail("trailer needs one trailer per level (10)");
        if (c._audio.size() < kTracks) ctx.fail("_audio needs at least 3 music tracks");
      });
}
KERB_COMPONENT(CargoGamePlay)

void CargoGamePlay::awake() {
  engine().time().set_scale(1);
  PausePanel->set_active(false);
  adio = engine().random().range(0, kTracks);
  for (engine::AudioSource* a : _audio) a->stop();
  track().play();
  engine().device().set_sleep_timeout(engine::SleepTimeout::never);
  engine().time().set_scale(1);
}

engine::GameObject* CargoGamePlay::load_for(int level) const {
  engine::GameObject* const loads[] = {Barrel, Box1, Box2, Box3};
  return loads[(level - kFirstLevel) % 4];
}

void CargoGamePlay::start() {
  engine().time().set_scale(1);
  PausePanel->set_active(false);
  iscompleted = false;
  isFailed = false;
  checkCF = true;

  const int L = MainMenu::LevelNo;
  playerTag = player[0];
  if (is_cargo_level(L)) {
    if (L == kFirstLevel) handmovingpanel->set_active(true);  // the driving hint, first level only
    Lvl[L]->set_active(true);
    lvlimg[L]->set_active(true);
    load_for(L)->set_active(true);
    trailer[L - kFirstLevel]->set_active(true);
    const engine::GameObject& marker = *pos[L - kFirstLevel];
    playerTag->set_position(marker.position());
    playerTag->set_rotation(marker.rotation());
  } else {
    // Only the level grid and Next choose the level; a scene opened any other way
    // has no level to show, but the truck still comes up where the scene put it.
    engine().log().error("CargoGamePlay: level " + std::to_string(L) + " is not a cargo level");
  }
  playerTag->set_active(true);

  if (music_on(engine().settings()))
    track().play();
  else
    track().stop();
}

void CargoGamePlay::update(float) {
  RemainingChances->text = std::to_string(Player::printChance);
  switch (check_level_end(isFailed, iscompleted, checkCF)) {
    case LevelEnd::failed:
      start_routine("GameFailed");
      break;
    case LevelEnd::completed:
      if (MainMenu::LevelNo == kFirstLevel) keys::mark_completed(engine().settings(), kFirstLevel);
      start_routine("GameCompleted");
      break;
    case LevelEnd::none:
      break;
  }
}

engine::Routine CargoGamePlay::GameCompleted() {
  const int L = MainMenu::LevelNo;
  if (L > kFirstLevel && L <= kLastLevel) keys::mark_completed(engine().settings(), L);
  co_await engine::wait(0.01);
  track().stop();
  AdsPanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  start_routine("LoadAd1");
}

engine::Routine CargoGamePlay::LoadAd1() {
  return ad_then_panel(engine(), AdsPanel, CompletePanel);
}

engine::Routine CargoGamePlay::GameFailed() {
  co_await engine::wait(0.5);
  AdsPanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  track().stop();
  start_routine("LoadAd2");
}

engine::Routine CargoGamePlay::LoadAd2() {
  return ad_then_panel(engine(), AdsPanel, FailPanel);
}

engine::Routine CargoGamePlay::LoadAd() {
  return ad_then_panel(engine(), AdsPanel, PausePanel);
}

void CargoGamePlay::set_truck_kinematic(bool kinematic) {
  player[0]->get<engine::Rigidbody>()->kinematic = kinematic;
}

void CargoGamePlay::Pause() {
  // Only the truck freezes at once; the game keeps running until the panel is up.
  set_truck_kinematic(true);
  AdsPanel->set_active(true);
  Controlbtnzpanel->set_active(false);
  track().pause();
  start_routine("LoadAd");
}

void CargoGamePlay::Resume() {
  engine().time().set_scale(1);
  set_truck_kinematic(false);
  Controlbtnzpanel->set_active(true);
  PausePanel->set_active(false);
  if (music_on(engine().settings())) track().play();
}

void CargoGamePlay::Replay() {
  engine().time().set_scale(1);
  Controlbtnzpanel->set_active(true);
  set_truck_kinematic(false);
  engine().reload_scene();
}

void CargoGamePlay::Next() {
  Controlbtnzpanel->set_active(true);
  if (MainMenu::LevelNo < kLastLevel) {
    MainMenu::LevelNo += 1;
    engine().reload_scene();
  } else {
    engine().load_scene(scenes::MainMenu);
    hide_banners(engine().ads());
  }
}

void CargoGamePlay::Home() {
  engine().load_scene(scenes::MainMenu);
  MainMenu::counter += 1;
  log_music_choice(engine());
  hide_banners(engine().ads());
}

}  // namespace kerbside
