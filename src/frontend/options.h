#pragma once
// The player's options, from the main menu and the pause panels: the music's and
// the effects' volume, the camera the levels start with, whether the best drive's
// ghost drives beside the player, and the keys shown. They are kept in the game's
// own records ("options/music_volume", "options/effects_volume", "options/camera",
// "options/ghost"), never among the stored settings keys, and applied when a scene
// starts, so they hold from the first frame.
#include "platform/core/component.h"
#include "platform/ui/ui.h"

namespace kerbside {

class Options : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<Options>& t);

  engine::GameObject* OptionsPanel = nullptr;
  engine::Text* MusicValue = nullptr;
  engine::Text* EffectsValue = nullptr;
  engine::Button* CameraButton = nullptr;
  engine::Button* GhostButton = nullptr;  // optional: "On" or "Off"

  void awake() override;

  // Buttons.
  void OpenOptions();
  void CloseOptions();
  void MusicDown();
  void MusicUp();
  void EffectsDown();
  void EffectsUp();
  void NextCamera();
  void ToggleGhost();

  static constexpr int kStep = 10;    // percent a press moves a volume
  static constexpr int kCameras = 3;  // chase, high chase, top
  static const char* camera_name(int view);

 private:
  void change(const char* name, int by);
  void apply();
  void show();
};

}  // namespace kerbside
