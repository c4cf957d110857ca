#pragma once
// What the keyboard, a gamepad, the mouse and touches ask of the game: keys and
// clicks for the interface, throttle and steering for the vehicle.
#include <SDL.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/core/vehicle_input.h"

namespace engine {

class DesktopInput {
 public:
  // What an event asks the interface for: a click at drawable pixels, a key by name.
  struct Actions {
    std::function<void(int x, int y)> click;
    std::function<void(const std::string& key)> key;
    // Window points to drawable pixels (they differ on high-density screens).
    std::function<void(int x, int y, int* px, int* py)> to_pixels;
  };

  ~DesktopInput();
  // Mouse, keyboard and gamepad events; others are left alone.
  void handle(const SDL_Event& ev, const Actions& act);
  // A scripted key press or hold (as `handle` would have it from a key event).
  void press(const std::string& name, bool hold, const Actions& act);
  void release(const std::string& name) { held_.erase(name); }
  // Keys held while the window loses the focus never report their release.
  void forget_held();

  int pointer_x() const { return mouse_x_; }
  int pointer_y() const { return mouse_y_; }
  bool pointer_held() const { return mouse_held_; }
  // The on-screen pad under a held pointer ("arrow-up", …), which drives as a finger would.
  void set_touch_icon(std::string icon) { touch_icon_ = std::move(icon); }
  // Fingers on a touch screen now, by SDL's finger id: where each is, 0…1 across and
  // down the window. Each may hold a pad of its own (steer and throttle together).
  struct Finger {
    float x = 0.0f, y = 0.0f;
  };
  const std::map<SDL_FingerID, Finger>& fingers() const { return fingers_; }
  // The pads under those fingers; a pad held by the pointer and a finger counts once.
  void set_finger_icons(std::set<std::string> icons) { finger_icons_ = std::move(icons); }

  // This frame's controls; `dt` (real seconds) paces the keys' and pads' throttle,
  // which builds up as a gamepad's trigger held gently would (PedalRamp).
  VehicleInput vehicle(float dt);
  // The on-screen pads held now, by their icon ("arrow-up", …): by the pointer, a
  // finger or the key that drives as the pad does, so a held key shows on its pad.
  std::set<std::string> held_pads() const;
  SDL_GameController* pad() const { return pad_; }
  std::function<void(SDL_GameController*)> on_pad;  // the rumbling pad changed

  static std::string key_name(SDL_Keycode sym);

 private:
  bool down(const char* name) const { return held_.count(name) != 0; }
  std::set<std::string> held_;  // key names as SDL spells them
  float stick_x_ = 0.0f, trigger_right_ = 0.0f, trigger_left_ = 0.0f;
  bool pad_brake_ = false;
  PedalRamp pedal_;
  std::string touch_icon_;
  std::map<SDL_FingerID, Finger> fingers_;
  std::set<std::string> finger_icons_;
  bool mouse_held_ = false;
  int mouse_x_ = -1, mouse_y_ = -1;
  SDL_GameController* pad_ = nullptr;
};

}  // namespace engine
