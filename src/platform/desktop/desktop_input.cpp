/*
 * Turns SDL events into interface actions and remembered input state, then reads that state once a
 * frame as throttle, steer and brake. Clicks and key names go out through the Actions callbacks
 * while an event is handled; held keys, fingers, stick and triggers stay in members until a later
 * event or a reset changes them. The caller hands in which on-screen pads lie under the pointer
 * and fingers before asking for the vehicle's controls, since no layout is known here.
 */
#include "platform/desktop/desktop_input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Stick travel ignored around the centre, as a share of full deflection.
constexpr float kStickDeadZone = 0.15f;

// A gamepad's buttons act as the keys the scenes bind.
const char* pad_key(Uint8 button) {
  // These reach the interface only and never enter held_, so the D-pad does not steer. X gives
  // null here because it is the brake, tracked in pad_brake_.
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return "Return";
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_BACK:
      return "Escape";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return "Left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return "Right";
    case SDL_CONTROLLER_BUTTON_Y:
      return "R";
    default:
      return nullptr;
  }
}

}  // namespace

DesktopInput::~DesktopInput() {
  if (pad_) SDL_GameControllerClose(pad_);
}

// Key down and key up both pass through here, so a press and its release agree on the name stored
// in held_.
std::string DesktopInput::key_name(SDL_Keycode sym) {
  std::string name = SDL_GetKeyName(sym);
  if (name == "Keypad Enter" || name == "Return2") return "Return";
  if (name == "AC Back") return "Escape";  // a phone's back key
  return name;
}

void DesktopInput::press(const std::string& name, bool hold, const Actions& act) {
  if (!hold) {
    act.key(name);
    return;
  }
  // A name already held does not act again until it is released.
  if (held_.insert(name).second) act.key(name);
}

void DesktopInput::forget_held() {
  held_.clear();
  fingers_.clear();
  finger_icons_.clear();
  pedal_.reset();
  mouse_held_ = false;
  stick_x_ = trigger_left_ = trigger_right_ = 0.0f;
  pad_brake_ = false;
}

void DesktopInput::handle(const SDL_Event& ev, const Actions& act) {
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button == SDL_BUTTON_LEFT) {
        act.to_pixels(ev.button.x, ev.button.y, &mouse_x_, &mouse_y_);
        mouse_held_ = true;
        act.click(mouse_x_, mouse_y_);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.button == SDL_BUTTON_LEFT) mouse_held_ = false;
      break;
    case SDL_MOUSEMOTION:
      act.to_pixels(ev.motion.x, ev.motion.y, &mouse_x_, &mouse_y_);
      break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_LEAVE) mouse_x_ = mouse_y_ = -1;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
      fingers_[ev.tfinger.fingerId] = {ev.tfinger.x, ev.tfinger.y};
      break;
    case SDL_FINGERUP:
      fingers_.erase(ev.tfinger.fingerId);
      break;
    case SDL_KEYDOWN:
      // Auto-repeat is dropped, so a key held down acts once.
      if (!ev.key.repeat) {
        const std::string name = key_name(ev.key.keysym.sym);
        held_.insert(name);
        act.key(name);
      }
      break;
    case SDL_KEYUP:
      held_.erase(key_name(ev.key.keysym.sym));
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // One gamepad at a time: another plugged in while this one is open is ignored.
      if (!pad_) {
        pad_ = SDL_GameControllerOpen(ev.cdevice.which);
        if (on_pad) on_pad(pad_);
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // On removal SDL gives an instance id, not the device index the added event carries, hence
      // the comparison with the open pad's own id.
      if (pad_ && ev.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_))) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        if (on_pad) on_pad(nullptr);
        // These keep their last reading until another axis event, so a pad unplugged at full
        // throttle would otherwise go on driving.
        stick_x_ = trigger_left_ = trigger_right_ = 0.0f;
        pad_brake_ = false;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_X) pad_brake_ = true;
      if (const char* k = pad_key(ev.cbutton.button)) act.key(k);
      break;
    case SDL_CONTROLLERBUTTONUP:
      if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_X) pad_brake_ = false;
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // The axis runs from -32768 to 32767, so full left comes to just under -1 and needs the
      // clamp.
      const float v = static_cast<float>(ev.caxis.value) / 32767.0f;
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_x_ = std::clamp(v, -1.0f, 1.0f);
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        trigger_right_ = std::clamp(v, 0.0f, 1.0f);
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
        trigger_left_ = std::clamp(v, 0.0f, 1.0f);
      break;
    }
    default:
      break;
  }
}

std::set<std::string> DesktopInput::held_pads() const {
  std::set<std::string> pads = finger_icons_;
  if (!touch_icon_.empty()) pads.insert(touch_icon_);
  if (down("W") || down("Up")) pads.insert("arrow-up");
  if (down("S") || down("Down")) pads.insert("arrow-down");
  if (down("A") || down("Left")) pads.insert("arrow-left");
  if (down("D") || down("Right")) pads.insert("arrow-right");
  return pads;
}

VehicleInput DesktopInput::vehicle(float dt) {
  VehicleInput in;
  float pressed = 0.0f, steer = 0.0f;
  if (down("W") || down("Up")) pressed += 1.0f;
  if (down("S") || down("Down")) pressed -= 1.0f;
  if (down("D") || down("Right")) steer += 1.0f;
  if (down("A") || down("Left")) steer -= 1.0f;
  auto held_pad = [&](const char* icon) {
    // Pointer and finger on the same pad count once, but a key and a pad add up: W with arrow-up
    // gives 2, clamped to 1 before the ramp. Opposite directions cancel to 0, which lets the pedal
    // fall back.
    return touch_icon_ == icon || finger_icons_.count(icon) != 0;
  };
  if (held_pad("arrow-up")) pressed += 1.0f;
  if (held_pad("arrow-down")) pressed -= 1.0f;
  if (held_pad("arrow-left")) steer -= 1.0f;
  if (held_pad("arrow-right")) steer += 1.0f;
  // The keys and pads ramp; a gamepad's triggers and stick are the player's own measure.
  float throttle = pedal_.step(std::clamp(pressed, -1.0f, 1.0f), dt);
  throttle += trigger_right_ - trigger_left_;
  // The dead zone is subtracted and the rest stretched to full range, so steering starts from 0 at
  // its edge without a jump: 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and -0.575 gives -0.5.
  if (std::abs(stick_x_) > kStickDeadZone)
    steer += (stick_x_ - std::copysign(kStickDeadZone, stick_x_)) / (1.0f - kStickDeadZone);
  in.throttle = std::clamp(throttle, -1.0f, 1.0f);
  in.steer = std::clamp(steer, -1.0f, 1.0f);
  in.brake = down("Space") || pad_brake_;
  return in;
}

}  // namespace engine
