/*
 * Turns presses on the setting buttons into a read, change and write of the records; the component
 * holds no copy of a setting. A volume press goes through change(), which stores the value, sends
 * both volumes to the audio and redraws the labels. A camera press only stores the choice, and
 * awake() hands it to the scene's cameras, so it shows when a scene with this component next
 * starts.
 */
#include "frontend/options.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/chase_camera.h"
#include "state/ghosts.h"

namespace kerbside {

namespace {

constexpr const char* kRecords = "options";
constexpr const char* kMusic = "music_volume";
constexpr const char* kEffects = "effects_volume";
constexpr const char* kCamera = "camera";

// A missing record counts as 100, and a stored value outside the range is pulled to its nearer
// end: 250 reads as 100, -5 as 0.
int percent(engine::Records& r, const char* name) {
  return std::clamp(static_cast<int>(r.integer_or(kRecords, name, 100)), 0, 100);
}

// An unknown view falls back to 0 instead of being clamped: a stored 7 gives 0, not 2.
int camera(engine::Records& r) {
  const int v = static_cast<int>(r.integer_or(kRecords, kCamera, 0));
  return v >= 0 && v < Options::kCameras ? v : 0;
}

}  // namespace

void Options::describe(engine::TypeBuilder<Options>& t) {
  t.field("OptionsPanel", &Options::OptionsPanel)
      .field("MusicValue", &Options::MusicValue)
      .field("EffectsValue", &Options::EffectsValue)
      .field("CameraButton", &Options::CameraButton)
      .field("GhostButton", &Options::GhostButton)
      .op("OpenOptions", &Options::OpenOptions)
      .op("CloseOptions", &Options::CloseOptions)
      .op("MusicDown", &Options::MusicDown)
      .op("MusicUp", &Options::MusicUp)
      .op("EffectsDown", &Options::EffectsDown)
      .op("EffectsUp", &Options::EffectsUp)
      .op("NextCamera", &Options::NextCamera)
      .op("ToggleGhost", &Options::ToggleGhost);
}
KERB_COMPONENT(Options)

const char* Options::camera_name(int view) {
  switch (view) {
    case engine::ChaseCamera::kHigh:
      return "High chase";
    case engine::ChaseCamera::kTop:
      return "From above";
    default:
      return "Chase";
  }
}

// On creation, before anything is drawn: a designer's reload then puts the camera
// back to the view it had, over this.
void Options::awake() {
  apply();
  // The level starts in the chosen view, where its camera has that view.
  const int view = camera(engine().records());
  // A camera with no top height gets view 0 for this scene only; the record keeps the player's
  // choice for scenes that do have the view.
  for (engine::ChaseCamera* c : game_object().scene().all<engine::ChaseCamera>())
    c->view = view == engine::ChaseCamera::kTop && c->top_height <= 0.0f ? 0 : view;
  show();
}

void Options::OpenOptions() {
  // Refreshed first, so the panel opens on the values now in the records.
  show();
  OptionsPanel->set_active(true);
}

void Options::CloseOptions() {
  OptionsPanel->set_active(false);
}

void Options::MusicDown() {
  change(kMusic, -kStep);
}
void Options::MusicUp() {
  change(kMusic, kStep);
}
void Options::EffectsDown() {
  change(kEffects, -kStep);
}
void Options::EffectsUp() {
  change(kEffects, kStep);
}

void Options::NextCamera() {
  engine::Records& r = engine().records();
  // The remainder wraps the choice round: 0, 1, 2, then 0 again.
  r.set_integer(kRecords, kCamera, (camera(r) + 1) % kCameras);
  show();
}

// Off takes a ghost driving now away at once; on brings one at the next start.
void Options::ToggleGhost() {
  engine::Records& r = engine().records();
  const bool on = !ghosts::enabled(r);
  ghosts::set_enabled(r, on);
  if (!on)
    for (ghosts::Ghost* g : game_object().scene().all<ghosts::Ghost>())
      g->game_object().set_active(false);
  show();
}

void Options::change(const char* name, int by) {
  engine::Records& r = engine().records();
  // The clamp comes after the step, so 95 plus 10 stores 100 and the next press down gives 90.
  r.set_integer(kRecords, name, std::clamp(percent(r, name) + by, 0, 100));
  apply();
  show();
}

void Options::apply() {
  engine::Records& r = engine().records();
  // The audio takes fractions, so 70 percent is passed as 0.7.
  engine().audio().set_music_volume(static_cast<float>(percent(r, kMusic)) / 100.0f);
  engine().audio().set_effects_volume(static_cast<float>(percent(r, kEffects)) / 100.0f);
}

void Options::show() {
  engine::Records& r = engine().records();
  // Each label is optional, and one that is not wired is skipped.
  if (MusicValue) MusicValue->text = std::to_string(percent(r, kMusic)) + " %";
  if (EffectsValue) EffectsValue->text = std::to_string(percent(r, kEffects)) + " %";
  if (CameraButton) CameraButton->label = camera_name(camera(r));
  if (GhostButton) GhostButton->label = ghosts::enabled(r) ? "On" : "Off";
}

}  // namespace kerbside
