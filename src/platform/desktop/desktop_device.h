#pragma once
// Vibration, screen sleep and links through SDL.
#include <SDL.h>

#include <string>

#include "platform/services/device.h"

namespace engine {

class SdlDevice final : public Device {
 public:
  using Device::Device;
  SDL_GameController* pad = nullptr;  // the gamepad that rumbles, when one is plugged in

 protected:
  void platform_vibrate() override {
    if (pad) SDL_GameControllerRumble(pad, 0xA000, 0xE000, 400);
  }
  void platform_sleep(SleepTimeout t) override {
    if (t == SleepTimeout::never)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
  bool platform_open_url(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0; }
};

}  // namespace engine
