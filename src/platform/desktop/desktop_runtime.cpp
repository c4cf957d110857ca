#include "platform/desktop/desktop_runtime.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/desktop_audio.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/desktop/desktop_script.h"
#include "platform/headless/headless_runtime.h"
#include "platform/physics/bullet_world.h"
#include "platform/render/gl_renderer.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_renderer.h"

namespace engine {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kMaxFrame = 0.1;  // a stall does not become one huge step
constexpr double kScriptedFrame = 1.0 / 60.0;
constexpr double kPacedFrame = 1.0 / 120.0;  // the fastest we draw without vsync
constexpr double kVsyncFloor = 1.0 / 240.0;  // the fastest with it
constexpr float kStickDeadZone = 0.15f;

// Vibration, screen sleep and links through SDL.
class SdlDevice final : public Device {
 public:
  using Device::Device;
  SDL_GameController* pad = nullptr;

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

// What the keyboard, a gamepad and the on-screen pads ask of the vehicle.
struct Controls {
  std::set<std::string> held;  // key names as SDL spells them
  float stick_x = 0.0f, trigger_right = 0.0f, trigger_left = 0.0f;
  bool pad_brake = false;
  std::string touch_icon;  // the on-screen pad under a held pointer

  bool down(const char* name) const { return held.count(name) != 0; }

  VehicleInput input() const {
    VehicleInput in;
    float throttle = 0.0f, steer = 0.0f;
    if (down("W") || down("Up")) throttle += 1.0f;
    if (down("S") || down("Down")) throttle -= 1.0f;
    if (down("D") || down("Right")) steer += 1.0f;
    if (down("A") || down("Left")) steer -= 1.0f;
    throttle += trigger_right - trigger_left;
    if (std::abs(stick_x) > kStickDeadZone)
      steer += (stick_x - std::copysign(kStickDeadZone, stick_x)) / (1.0f - kStickDeadZone);
    if (touch_icon == "arrow-up") throttle += 1.0f;
    if (touch_icon == "arrow-down") throttle -= 1.0f;
    if (touch_icon == "arrow-left") steer -= 1.0f;
    if (touch_icon == "arrow-right") steer += 1.0f;
    in.throttle = std::clamp(throttle, -1.0f, 1.0f);
    in.steer = std::clamp(steer, -1.0f, 1.0f);
    in.brake = down("Space") || pad_brake;
    return in;
  }
};

std::string key_name(SDL_Keycode sym) {
  std::string name = SDL_GetKeyName(sym);
  if (name == "Keypad Enter" || name == "Return2") return "Return";
  if (name == "AC Back") return "Escape";  // a phone's back key
  return name;
}

// A gamepad's buttons act as the keys the scenes bind.
const char* pad_key(Uint8 button) {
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

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

}  // namespace

int run_desktop(const DesktopOptions& options) {
  // The game decides about screen sleep (set_sleep_timeout); until it does, the
  // system's own timeout holds.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  Window win;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "kerbside: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  // Gamepads are a bonus: without them the keyboard and the mouse still play.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    std::fprintf(stderr, "kerbside: no gamepads (%s)\n", SDL_GetError());
  const int want_w = std::max(160, options.width), want_h = std::max(120, options.height);
  // OpenGL ES 3.0 first (the phone profile); where the driver offers no ES 3, a
  // desktop 3.3 core context runs the same shaders. SDL picks the GL library for a
  // window when it is made, so each attempt makes its own window.
  struct Profile {
    int mask, major, minor;
  };
  const Profile profiles[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
                              {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
  std::string gl_error;
  for (const Profile& p : profiles) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.mask);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    win.window =
        SDL_CreateWindow("Kerbside", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, want_w, want_h,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win.window) {
      gl_error = std::string("cannot open a window: ") + SDL_GetError();
      continue;
    }
    win.context = SDL_GL_CreateContext(win.window);
    if (!win.context) {
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
      win.context = SDL_GL_CreateContext(win.window);
    }
    if (win.context) break;
    gl_error =
        std::string("cannot create an OpenGL ES 3.0 or OpenGL 3.3 context: ") + SDL_GetError();
    SDL_DestroyWindow(win.window);
    win.window = nullptr;
  }
  if (!win.context) {
    std::fprintf(stderr, "kerbside: %s\n", gl_error.c_str());
    return 1;
  }
  SDL_GL_MakeCurrent(win.window, win.context);
  const bool scripted = options.frames > 0;
  // Without vsync ("not supported" on some X servers) the loop paces itself.
  const bool vsync = !scripted && SDL_GL_SetSwapInterval(1) == 0;
  if (scripted) SDL_GL_SetSwapInterval(0);

  std::vector<ScriptEvent> script;
  if (!options.script.empty()) {
    std::string error;
    if (!load_script(options.script, &script, &error)) {
      std::fprintf(stderr, "kerbside: %s\n", error.c_str());
      return 2;
    }
  }

  int exit_code = 0;
  {
    GlRenderer renderer;
    UiRenderer ui;
    std::string error;
    if (!renderer.init(&error) || !ui.init(kFont, &error)) {
      std::fprintf(stderr, "kerbside: %s\n", error.c_str());
      return 1;
    }

    DesktopAudio audio;
    if (!audio.open()) std::fprintf(stderr, "kerbside: no sound (%s)\n", SDL_GetError());

    // The device reports refused links here: the engine's own log does not exist
    // before the engine, and the device is one of its parts.
    Log device_log;
    device_log.set_echo(true);
    std::unique_ptr<Engine> eng;
    SdlDevice* device = nullptr;
    try {
      EngineParts parts;
      std::string moved_aside;
      parts.settings = open_sqlite_settings(
          options.data_dir.empty() ? default_data_dir() : options.data_dir, &moved_aside);
      parts.content_dir = options.content_dir.empty() ? default_content_dir() : options.content_dir;
      auto dev = std::make_unique<SdlDevice>(device_log);
      device = dev.get();
      parts.device = std::move(dev);
      eng = std::make_unique<Engine>(std::move(parts));
      eng->log().set_echo(true);
      if (!moved_aside.empty()) {
        const std::string line = "settings file was damaged; kept it as " + moved_aside +
                                 " and started with fresh settings";
        eng->log().write(line);
      }
      eng->set_physics(make_bullet_world(*eng));
      if (options.scene.empty())
        eng->load_scene_now(0);
      else
        eng->load_scene_now(options.scene);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kerbside: %s\n", e.what());
      return 1;
    }

    Controls controls;
    SDL_GameController* pad = nullptr;
    bool mouse_held = false;
    int mouse_x = -1, mouse_y = -1;
    std::size_t next_event = 0;
    double clock = 0.0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    bool running = true, shot_taken = false;

    auto drawable = [&](int* w, int* h) {
      SDL_GL_GetDrawableSize(win.window, w, h);
      *w = std::max(1, *w);
      *h = std::max(1, *h);
    };
    // Window points to drawable pixels (they differ on high-density screens).
    auto to_pixels = [&](int x, int y, int* px, int* py) {
      int ww = 1, wh = 1, dw = 1, dh = 1;
      SDL_GetWindowSize(win.window, &ww, &wh);
      drawable(&dw, &dh);
      *px = x * dw / std::max(1, ww);
      *py = y * dh / std::max(1, wh);
    };
    auto click = [&](int px, int py) {
      int w = 1, h = 1;
      drawable(&w, &h);
      if (ui.ad_click(px, py, w, h)) return;
      if (Scene* s = eng->scene())
        if (Button* b = ui.button_at(*s, px, py, w, h)) b->press();
    };
    auto key = [&](const std::string& name) {
      if (ui.ad_key(name)) return;
      if (Scene* s = eng->scene())
        if (Button* b = ui.button_for_key(*s, name)) b->press();
    };

    for (long frame = 0; running; ++frame) {
      // Scripted events for this frame.
      for (; next_event < script.size() && script[next_event].frame <= frame; ++next_event) {
        const ScriptEvent& e = script[next_event];
        // A canvas point in a w × h area (the canvas is centred and scaled to fit).
        auto from_canvas = [&](int w, int h, int* x, int* y) {
          const float scale =
              std::min(static_cast<float>(w) / 1280.0f, static_cast<float>(h) / 720.0f);
          *x = static_cast<int>((static_cast<float>(w) - 1280.0f * scale) * 0.5f + e.x * scale);
          *y = static_cast<int>((static_cast<float>(h) - 720.0f * scale) * 0.5f + e.y * scale);
        };
        if (e.kind == ScriptEvent::Kind::click) {
          int w = 1, h = 1, x = 0, y = 0;
          drawable(&w, &h);
          from_canvas(w, h, &x, &y);
          click(x, y);
        } else if (e.kind == ScriptEvent::Kind::tap) {
          // Through the event queue, as SDL turns a finger into mouse events.
          int w = 1, h = 1, x = 0, y = 0;
          SDL_GetWindowSize(win.window, &w, &h);
          from_canvas(w, h, &x, &y);
          for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event tap{};
            tap.button.type = type;
            tap.button.windowID = SDL_GetWindowID(win.window);
            tap.button.which = SDL_TOUCH_MOUSEID;
            tap.button.button = SDL_BUTTON_LEFT;
            tap.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            tap.button.clicks = 1;
            tap.button.x = x;
            tap.button.y = y;
            SDL_PushEvent(&tap);
          }
        } else if (e.kind == ScriptEvent::Kind::key) {
          key(e.key);
        } else if (e.kind == ScriptEvent::Kind::down) {
          if (controls.held.insert(e.key).second) key(e.key);
        } else {
          controls.held.erase(e.key);
        }
      }

      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
          case SDL_QUIT:
            running = false;
            break;
          case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button == SDL_BUTTON_LEFT) {
              to_pixels(ev.button.x, ev.button.y, &mouse_x, &mouse_y);
              mouse_held = true;
              click(mouse_x, mouse_y);
            }
            break;
          case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT) mouse_held = false;
            break;
          case SDL_MOUSEMOTION:
            to_pixels(ev.motion.x, ev.motion.y, &mouse_x, &mouse_y);
            break;
          case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_LEAVE) mouse_x = mouse_y = -1;
            break;
          case SDL_KEYDOWN:
            if (!ev.key.repeat) {
              const std::string name = key_name(ev.key.keysym.sym);
              controls.held.insert(name);
              key(name);
            }
            break;
          case SDL_KEYUP:
            controls.held.erase(key_name(ev.key.keysym.sym));
            break;
          case SDL_CONTROLLERDEVICEADDED:
            if (!pad) {
              pad = SDL_GameControllerOpen(ev.cdevice.which);
              device->pad = pad;
            }
            break;
          case SDL_CONTROLLERDEVICEREMOVED:
            if (pad &&
                ev.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))) {
              SDL_GameControllerClose(pad);
              pad = nullptr;
              device->pad = nullptr;
              controls.stick_x = controls.trigger_left = controls.trigger_right = 0.0f;
              controls.pad_brake = false;
            }
            break;
          case SDL_CONTROLLERBUTTONDOWN:
            if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_X) controls.pad_brake = true;
            if (const char* k = pad_key(ev.cbutton.button)) key(k);
            break;
          case SDL_CONTROLLERBUTTONUP:
            if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_X) controls.pad_brake = false;
            break;
          case SDL_CONTROLLERAXISMOTION: {
            const float v = static_cast<float>(ev.caxis.value) / 32767.0f;
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
              controls.stick_x = std::clamp(v, -1.0f, 1.0f);
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
              controls.trigger_right = std::clamp(v, 0.0f, 1.0f);
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
              controls.trigger_left = std::clamp(v, 0.0f, 1.0f);
            break;
          }
          default:
            break;
        }
      }
      if (!running) break;

      int w = 1, h = 1;
      drawable(&w, &h);
      // Holding the pointer on an on-screen pad drives, as a finger would.
      controls.touch_icon.clear();
      if (mouse_held && eng->scene() && !ui.interstitial_up())
        if (auto* im = dynamic_cast<Image*>(ui.widget_at(*eng->scene(), mouse_x, mouse_y, w, h)))
          controls.touch_icon = im->icon;
      eng->input() = controls.input();
      ui.set_pointer(mouse_x, mouse_y, mouse_held);

      // Scripted runs step a fixed 1/60 s so their pictures do not depend on speed.
      const Uint64 now = SDL_GetPerformanceCounter();
      double dt = static_cast<double>(now - last) / ticks;
      last = now;
      if (scripted) dt = kScriptedFrame;
      dt = std::clamp(dt, 0.0, kMaxFrame);
      clock += dt;
      eng->frame(dt);
      if (eng->device().quit_requested()) break;
      audio.update(eng->scene(), *eng);

      if (Scene* s = eng->scene()) {
        renderer.render(*s, w, h, ui.hides_view(*s, w, h));
        ui.draw(*s, eng->ads(), w, h, clock);
      }
      if (scripted && frame + 1 >= options.frames) {
        running = false;
        if (!options.screenshot.empty()) {
          shot_taken = true;
          if (!write_screenshot(options.screenshot, w, h)) {
            std::fprintf(stderr, "kerbside: cannot write %s\n", options.screenshot.c_str());
            exit_code = 1;
          }
        }
      }
      SDL_GL_SwapWindow(win.window);
      // Vsync accepted is not vsync kept: a minimised or hidden window, an offscreen
      // surface or a driver set to ignore it return from the swap at once, and the
      // loop would spin a core. A floor well under any display's refresh catches that.
      if (!scripted) {
        const bool unseen =
            (SDL_GetWindowFlags(win.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        const double least = vsync && !unseen ? kVsyncFloor : kPacedFrame;
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) / ticks;
        if (spent < least) SDL_Delay(static_cast<Uint32>((least - spent) * 1000.0));
      }
    }
    // The game quit before the last frame: picture what it left on screen.
    if (!options.screenshot.empty() && !shot_taken && eng->scene()) {
      int w = 1, h = 1;
      drawable(&w, &h);
      renderer.render(*eng->scene(), w, h, ui.hides_view(*eng->scene(), w, h));
      ui.draw(*eng->scene(), eng->ads(), w, h, clock);
      if (!write_screenshot(options.screenshot, w, h)) exit_code = 1;
    }
    if (pad) SDL_GameControllerClose(pad);
    device->pad = nullptr;
    eng.reset();  // components end before the sound and the window go
  }
  return exit_code;
}

}  // namespace engine
