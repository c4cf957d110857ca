#pragma once
// Vibration, screen sleep and links through SDL.
#include <SDL.h>

#include <string>

#include "platform/services/device.h"
#ifdef __EMSCRIPTEN__
#include "platform/core/replay.h"
#include "platform/web/web_page.h"
#endif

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
#ifdef __EMSCRIPTEN__
  // A page keeps no files the player can find: the drive goes in the page's address
  // (#replay=…), which opens it again anywhere.
  Kept platform_keep_replay(const std::string&, std::span<const std::uint8_t> bytes) override {
    web::set_address_replay(to_base64url(bytes));
    return {true, "the page's address: copy it to send the drive"};
  }
#endif
};

}  // namespace engine
