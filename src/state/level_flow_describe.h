/*
 * Registers the shared level flow's fields, buttons and routines on a controller type T, so that
 * scenes can bind them by name. The mode passed in supplies the level range, the completed and
 * failed flags, and the names under which the ad interludes are later started.
 */
#pragma once
// The registration every level controller shares, for the controllers' describe().
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/registry.h"
#include "state/level_flow.h"

namespace kerbside {

template <class T>
void LevelFlow::describe_flow(engine::TypeBuilder<T>& t, const LevelMode& mode) {
  // optional() follows the field it marks; LevelFlow tests those pointers for null before using
  // them.
  t.field("FailPanel", &LevelFlow::FailPanel)
      .field("CompletePanel", &LevelFlow::CompletePanel)
      .field("PausePanel", &LevelFlow::PausePanel)
      .field("handmovingpanel", &LevelFlow::handmovingpanel)
      .field("Controlbtnzpanel", &LevelFlow::Controlbtnzpanel)
      .field("AdsPanel", &LevelFlow::AdsPanel)
      .field("RemainingChances", &LevelFlow::RemainingChances)
      .field("_audio", &LevelFlow::_audio)
      .family("Lvl", engine::range(mode.first_level, mode.last_level), &LevelFlow::Lvl)
      .family("lvlimg", engine::range(mode.first_level, mode.last_level), &LevelFlow::lvlimg)
      .field("ShowMeBanner", &LevelFlow::ShowMeBanner)
      .optional()
      .field("YourTurnPanel", &LevelFlow::YourTurnPanel)
      .optional()
      .field("ShownNote", &LevelFlow::ShownNote)
      .optional()
      .field("WatchBar", &LevelFlow::WatchBar)
      .optional()
      .op("Pause", &LevelFlow::Pause)
      .op("Resume", &LevelFlow::Resume)
      .op("Replay", &LevelFlow::Replay)
      .op("Next", &LevelFlow::Next)
      .op("Home", &LevelFlow::Home)
      .op("ShowMe", &LevelFlow::ShowMe)
      .op("TakeOver", &LevelFlow::TakeOver)
      .op("Watch", &LevelFlow::Watch)
      .op("Save", &LevelFlow::Save)
      .op("WatchSpeed", &LevelFlow::WatchSpeed)
      .op("WatchCamera", &LevelFlow::WatchCamera)
      .op("LeaveWatch", &LevelFlow::LeaveWatch)
      .routine("GameCompleted", &LevelFlow::GameCompleted)
      .routine("GameFailed", &LevelFlow::GameFailed)
      .static_field("iscompleted", &mode.flags->completed)
      .static_field("isFailed", &mode.flags->failed);
  // Order matters: when roles share a name, the earliest role here is the one registered.
  const std::pair<const char*, Role> ads[] = {
      {mode.pause_ad, Role::pause}, {mode.complete_ad, Role::complete}, {mode.fail_ad, Role::fail}};
  // Strings, so that find compares the text; two const char* would compare by address.
  std::vector<std::string> named;
  for (const auto& [name, role] : ads) {
    // The default names give three routines. Were all three "LoadAd", one would remain, with
    // Role::pause; the role only picks the panel to raise when panel_with_ad is false, so a shared
    // name suits modes where it is true.
    if (std::find(named.begin(), named.end(), name) != named.end()) continue;
    named.push_back(name);
    // The role is captured by value because the routine runs after this loop has ended.
    t.routine(name, std::function<engine::Routine(T&)>(
                        [role = role](T& c) { return c.LevelFlow::ad_interlude(role); }));
  }
}

// Separate from describe_flow because awake() touches these two only when the mode's looks is
// above 0.
template <class T>
void LevelFlow::describe_look(engine::TypeBuilder<T>& t) {
  t.field("PlaneTex", &LevelFlow::PlaneTex).field("PlaneMat", &LevelFlow::PlaneMat);
}

}  // namespace kerbside
