#include "platform/desktop/desktop_runtime.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/desktop_audio.h"
#include "platform/core/content_dir.h"
#include "platform/core/engine.h"
#include "platform/core/scene_catalog.h"
#include "platform/core/self_drive.h"
#include "platform/desktop/content_watch.h"
#include "platform/desktop/desktop_device.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/desktop_script.h"
#include "platform/desktop/desktop_window.h"
#include "platform/physics/bullet_world.h"
#include "platform/reload/level_reload.h"
#include "platform/render/disk_cache.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_warmup.h"
#include "platform/render/render_components.h"
#include "platform/ui/hit_feedback.h"
#include "platform/ui/speedometer.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_renderer.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/web_page.h"
#endif

namespace engine {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kMaxFrame = 0.1;  // a stall does not become one huge step
constexpr double kScriptedFrame = 1.0 / 60.0;
constexpr double kPacedFrame = 1.0 / 120.0;  // the fastest we draw without vsync
constexpr double kVsyncFloor = 1.0 / 240.0;  // the fastest with it
#ifndef __EMSCRIPTEN__
constexpr Uint32 kHeldWaitMs = 100;  // how often a held window looks for its return
#endif

// SDL itself, started first and stopped last.
struct SdlLibrary {
  bool ok = false;
  SdlLibrary() {
    // The game decides about screen sleep (set_sleep_timeout); until it does, the
    // system's own timeout holds.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!ok) return;
    // Gamepads are a bonus: without them the keyboard and the mouse still play.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      std::fprintf(stderr, "kerbside: no gamepads (%s)\n", SDL_GetError());
  }
  ~SdlLibrary() { SDL_Quit(); }
};

// The game in its window. Members end in reverse order: the game's components
// first, then the sound, the drawing and the window.
class DesktopGame {
 public:
  explicit DesktopGame(const DesktopOptions& options) : options_(options) {}
  // False when the game cannot start (it said why).
  bool begin();
  // One frame: input, the game's step, the picture. False once the game is over.
  bool frame();
  // After the last frame; returns the exit code.
  int end();
  int run();
#ifdef __EMSCRIPTEN__
  // A line from outside the game's own input (the page's script hook):
  // "autopilot" drives the running level, "scene" names the running scene,
  // "pref KEY" reads a stored setting ("absent" when there is none), "record NS/NAME"
  // a record's integer (the same), "active PATH"
  // says whether an object is active, "where PATH" where its widget's centre is
  // drawn (drawable pixels "X Y"), "interstitial" whether that ad is up, "held"
  // whether the game holds ("playing", "portrait", "away"), "input" the vehicle's
  // controls now ("THROTTLE STEER [brake]"). The answer, or "error: …".
  std::string command(const std::string& line);
#endif

 private:
  bool start();
  void apply_script(long frame);
  glm::vec2 script_point(const ScriptEvent& e, int w, int h);
  // The steps of start().
  bool read_script();
  void make_engine();
  bool open_window();
  bool start_drawing();
  void bind_actions();
  void enter_first_scene();
  void poll_events();
  void window_event(const SDL_WindowEvent& e);
  void hold(bool held);
  void step();
  void draw(int w, int h);
  struct Feel {
    Speedometer* speed = nullptr;
    HitFeedback* hit = nullptr;
    Camera* camera = nullptr;
  };
  Feel feel();
  bool screenshot();
  void pace();

  const DesktopOptions& options_;
  DesktopWindow window_;
  // Its threads draw on the window's display: they end before the window does.
  struct WarmupEnd {
    ~WarmupEnd() { GlWarmup::shared().finish(); }
  } warmup_end_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<UiRenderer> ui_;
  std::vector<glm::vec4> covered_;  // the interface's opaque parts, this frame
  DesktopAudio audio_;
  DesktopInput input_;
  Log device_log_;
  std::unique_ptr<Engine> eng_;
  SdlDevice* device_ = nullptr;
  DesktopInput::Actions actions_;
  std::unique_ptr<ContentWatch> watch_;  // the level designer's reload on a saved edit
  std::unique_ptr<SelfDrive> pilot_;     // a script's "autopilot": drives the level
  const Scene* pilot_scene_ = nullptr;
  std::vector<ScriptEvent> script_;
  std::size_t next_event_ = 0;
  bool scripted_ = false, running_ = true, held_ = false, portrait_ = false;
  bool view_error_told_ = false;
  long frame_ = 0;
  std::size_t log_seen_ = 0;  // log lines looked at for errors to show on the page
  int exit_code_ = 0;
  bool shot_taken_ = false, first_noted_ = false;
  std::vector<GlWarmup::Job> later_warmup_;  // started once the first frame is up
  double clock_ = 0.0;
  Uint64 last_ = 0;
  double ticks_ = 1.0;
};

// ---- start-up ----------------------------------------------------------------

bool DesktopGame::start() {
  scripted_ = options_.frames > 0;
  if (!read_script()) return false;
  make_engine();
  // The first scene's file is read and expanded, and the physics world made, while
  // the window and the drawing start (most of a start is spent there, in the driver).
  const int first = options_.scene.empty() ? 0 : eng_->catalog().index_of(options_.scene);
  std::unique_ptr<PhysicsWorld> physics;
  auto read_first = [this, first, &physics] {
    eng_->catalog().prepare(first);
    try {
      physics = make_bullet_world(*eng_);
    } catch (...) {
      // Made again below, where a fault stops the start with its message.
    }
  };
#ifdef __EMSCRIPTEN__
  read_first();  // one thread in a page
#else
  std::jthread reading(read_first);
#endif

  if (!open_window() || !start_drawing()) return false;
  bind_actions();
#ifndef __EMSCRIPTEN__
  reading.join();
#endif
  eng_->set_physics(physics ? std::move(physics) : make_bullet_world(*eng_));
  enter_first_scene();
  last_ = SDL_GetPerformanceCounter();
  ticks_ = static_cast<double>(SDL_GetPerformanceFrequency());
  return true;
}

// A scripted run's events, when one was named.
bool DesktopGame::read_script() {
  if (!options_.script.empty()) {
    std::string error;
    if (!load_script(options_.script, &script_, &error)) {
      std::fprintf(stderr, "kerbside: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

void DesktopGame::make_engine() {
  // The engine comes before the window: the stored settings hold the window's size.
  // The device reports refused links here: the engine's own log does not exist
  // before the engine, and the device is one of its parts.
  device_log_.set_echo(true);
  EngineParts parts;
  std::string moved_aside;
  const std::string data_dir = options_.data_dir.empty() ? default_data_dir() : options_.data_dir;
  parts.settings = open_settings_store(data_dir, &moved_aside);
#ifdef __EMSCRIPTEN__
  // The data folder is the page's copy of its IndexedDB store: each write is copied on.
  parts.settings = web::keep_in_browser(std::move(parts.settings));
#endif
  parts.content_dir = options_.content_dir.empty() ? default_content_dir() : options_.content_dir;
  auto dev = std::make_unique<SdlDevice>(device_log_);
  dev->set_files_dir(data_dir);
  device_ = dev.get();
  parts.device = std::move(dev);
  eng_ = std::make_unique<Engine>(std::move(parts));
  eng_->log().set_echo(true);
  // Told on screen and in the log already; a run on a terminal hears of it too.
  if (const std::string& why = eng_->settings().save_problem(); !why.empty())
    std::fprintf(stderr, "kerbside: progress not saved: %s; playing on in memory\n", why.c_str());
  if (!moved_aside.empty())
    eng_->log().write("settings file was damaged; kept it as " + moved_aside +
                      " and started with fresh settings");
}

// The window, at the player's last size unless a run asked for one.
bool DesktopGame::open_window() {
  // Before the driver starts: its shader cache must not be left on over a full or
  // refusing disk.
  if (const std::string told = check_cache_folders(); !told.empty()) eng_->log().write(told);

  // Test and picture runs open at the size asked, whatever the player last left.
  WindowPlacement placement{options_.width, options_.height, false};
#ifndef __EMSCRIPTEN__  // a page's canvas is as large as the browser makes it
  if (!options_.size_given && !scripted_)
    placement = WindowPlacement::recall(eng_->records(), options_.width, options_.height);
#endif
  std::string error;
  if (!window_.open(placement, !scripted_, &error)) {
    std::fprintf(stderr, "kerbside: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The renderers and the sound; the first frame's pixel code compiles meanwhile.
bool DesktopGame::start_drawing() {
  std::string error;
  // The first frame's pixel code, compiled meanwhile on other threads: the
  // interface's now (every scene draws it), and the 3D view's longest to compile
  // (its lit vertex stage, on a worker to spare); the rest of the view's once the
  // scene is known.
  std::vector<GlWarmup::Job> jobs = UiCanvas::warmup_jobs(), view = GlRenderer::warmup_jobs();
  jobs.push_back(std::move(view.front()));
  GlWarmup::shared().start(std::move(jobs));
  renderer_ = std::make_unique<GlRenderer>();
  ui_ = std::make_unique<UiRenderer>();
  renderer_->init();
  if (!ui_->init(kFont, &error)) {
    std::fprintf(stderr, "kerbside: %s\n", error.c_str());
    return false;
  }
  if (!audio_.open()) std::fprintf(stderr, "kerbside: no sound (%s)\n", SDL_GetError());
  return true;
}

// What a click, a tap or a key does.
void DesktopGame::bind_actions() {
  input_.on_pad = [this](SDL_GameController* pad) { device_->pad = pad; };
  actions_.click = [this](int px, int py) {
    int w = 1, h = 1;
    window_.drawable(&w, &h);
    eng_->player_touched();
    if (ui_->ad_click(px, py, w, h)) return;
    if (Scene* s = eng_->scene())
      if (Button* b = ui_->button_at(*s, px, py, w, h)) b->press();
  };
  actions_.key = [this](const std::string& name) {
    if (name == "F11") {
      window_.toggle_fullscreen();
      return;
    }
    if (name == "F5") {  // the level designer's reload
      reload_from_disk(*eng_);
      return;
    }
    eng_->player_touched();
    if (ui_->ad_key(name)) return;
    if (Scene* s = eng_->scene())
      if (Button* b = ui_->button_for_key(*s, name)) b->press();
  };
  actions_.to_pixels = [this](int x, int y, int* px, int* py) { window_.to_pixels(x, y, px, py); };
}

// The first scene, with the rest of the view's pixel code compiling for it.
void DesktopGame::enter_first_scene() {
  // Pictures and scripted runs stay as they were started; a played window follows edits.
#ifndef __EMSCRIPTEN__  // a page's content is packaged: nothing is edited under it
  if (!scripted_) watch_ = std::make_unique<ContentWatch>(eng_->catalog().content_dir());
#endif
  if (options_.on_start) options_.on_start(*eng_);
  if (options_.scene.empty())
    eng_->load_scene_now(0);
  else
    eng_->load_scene_now(options_.scene);
  if (Scene* first = eng_->scene()) {
    // Ahead of the interface's where the first frame shows the view; else after
    // that frame (for the scenes to come), not to slow it.
    std::vector<GlWarmup::Job> jobs = GlRenderer::lamp_warmup_jobs(*first),
                               view = GlRenderer::warmup_jobs();
    jobs.insert(jobs.end(), std::make_move_iterator(view.begin()),
                std::make_move_iterator(view.end()));
    int w = 1, h = 1;
    window_.drawable(&w, &h);
    if (!ui_->hides_view(*first, w, h))
      GlWarmup::shared().start(std::move(jobs), true);
    else
      later_warmup_ = std::move(jobs);
  }
}

// ---- input -------------------------------------------------------------------

void DesktopGame::apply_script(long frame) {
  for (; next_event_ < script_.size() && script_[next_event_].frame <= frame; ++next_event_) {
    const ScriptEvent& e = script_[next_event_];
    switch (e.kind) {
      case ScriptEvent::Kind::click: {
        int w = 1, h = 1;
        window_.drawable(&w, &h);
        const glm::vec2 p = script_point(e, w, h);
        actions_.click(static_cast<int>(p.x), static_cast<int>(p.y));
        break;
      }
      case ScriptEvent::Kind::tap: {
        // Through the event queue, as SDL turns a finger into mouse events.
        int w = 1, h = 1;
        SDL_GetWindowSize(window_.sdl(), &w, &h);
        const glm::vec2 p = script_point(e, w, h);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
          SDL_Event tap{};
          tap.button.type = type;
          tap.button.windowID = window_.id();
          tap.button.which = SDL_TOUCH_MOUSEID;
          tap.button.button = SDL_BUTTON_LEFT;
          tap.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
          tap.button.clicks = 1;
          tap.button.x = static_cast<int>(p.x);
          tap.button.y = static_cast<int>(p.y);
          SDL_PushEvent(&tap);
        }
        break;
      }
      case ScriptEvent::Kind::blur:
      case ScriptEvent::Kind::focus: {
        // Through the event queue, as the window system reports it.
        SDL_Event w{};
        w.window.type = SDL_WINDOWEVENT;
        w.window.windowID = window_.id();
        w.window.event = e.kind == ScriptEvent::Kind::blur ? SDL_WINDOWEVENT_FOCUS_LOST
                                                           : SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&w);
        break;
      }
      case ScriptEvent::Kind::size:
        SDL_SetWindowSize(window_.sdl(), static_cast<int>(e.x), static_cast<int>(e.y));
        break;
      case ScriptEvent::Kind::key:
        input_.press(e.key, false, actions_);
        break;
      case ScriptEvent::Kind::down:
        input_.press(e.key, true, actions_);
        break;
      case ScriptEvent::Kind::up:
        input_.release(e.key);
        break;
      case ScriptEvent::Kind::autopilot:
        pilot_ = make_self_drive(*eng_);
        pilot_scene_ = eng_->scene();
        break;
      case ScriptEvent::Kind::played:
        eng_->ads().set_played(e.x);
        break;
    }
  }
}

// A script's canvas point on a w × h area: where the canvas maps it, or, when what
// the 1280×720 canvas shows there is anchored elsewhere on this window, that
// widget's centre — so a script clicks the same button at any window size.
glm::vec2 DesktopGame::script_point(const ScriptEvent& e, int w, int h) {
  glm::vec2 p = Layout(w, h).point({e.x, e.y});
  Scene* s = eng_->scene();
  if (!s || ui_->interstitial_up()) return p;
  Widget* at = ui_->widget_at(*s, static_cast<int>(e.x), static_cast<int>(e.y), 1280, 720);
  float cx = 0.0f, cy = 0.0f;
  if (at && ui_->widget_at(*s, static_cast<int>(p.x), static_cast<int>(p.y), w, h) != at &&
      ui_->widget_rect(*s, *at, w, h, &cx, &cy))
    p = {cx, cy};
  return p;
}

void DesktopGame::poll_events() {
  SDL_Event ev;
  // A held window sleeps in the event queue instead of spinning.
  // (A page may not wait: the browser calls the frame when it wants one.)
#ifdef __EMSCRIPTEN__
  bool got = SDL_PollEvent(&ev) != 0;
#else
  bool got =
      held_ && !scripted_ ? SDL_WaitEventTimeout(&ev, kHeldWaitMs) != 0 : SDL_PollEvent(&ev) != 0;
#endif
  for (; got; got = SDL_PollEvent(&ev) != 0) {
    if (ev.type == SDL_QUIT) {
      running_ = false;
      return;
    }
    if (ev.type == SDL_WINDOWEVENT) window_event(ev.window);
    // An unfocused window's input is not the player's; the click that brings the
    // window back reaches the game after its focus event.
    if (!held_ || ev.type == SDL_WINDOWEVENT || ev.type == SDL_CONTROLLERDEVICEADDED ||
        ev.type == SDL_CONTROLLERDEVICEREMOVED)
      input_.handle(ev, actions_);
  }
}

// ---- holding -----------------------------------------------------------------

void DesktopGame::window_event(const SDL_WindowEvent& e) {
  if (window_.on_event(e)) hold(window_.holding() || portrait_);
}

// While held no frame runs, so no timer, routine or physics step moves, and the
// sound is paused; nothing of the game is called. On return it goes on where it was.
void DesktopGame::hold(bool held) {
  if (held == held_) return;
  held_ = held;
  audio_.hold(held);
  if (held) input_.forget_held();
  last_ = SDL_GetPerformanceCounter();  // the time away is not a frame
  eng_->log().write(std::string(held ? "window: holding the game" : "window: resuming the game") +
                    ", sound " + (audio_.silent() ? "paused" : "playing"));
}

// ---- the frame ---------------------------------------------------------------

void DesktopGame::step() {
  int w = 1, h = 1;
  window_.drawable(&w, &h);
  // Holding the pointer on an on-screen pad drives, as a finger would.
  std::string icon;
  if (input_.pointer_held() && eng_->scene() && !ui_->interstitial_up())
    if (auto* im = dynamic_cast<Image*>(
            ui_->widget_at(*eng_->scene(), input_.pointer_x(), input_.pointer_y(), w, h)))
      icon = im->icon;
  input_.set_touch_icon(icon);
  // Each finger on a touch screen holds the pad under it.
  std::set<std::string> finger_icons;
  if (eng_->scene() && !ui_->interstitial_up())
    for (const auto& [id, f] : input_.fingers())
      if (auto* im = dynamic_cast<Image*>(ui_->widget_at(*eng_->scene(), static_cast<int>(f.x * w),
                                                         static_cast<int>(f.y * h), w, h)))
        finger_icons.insert(im->icon);
  input_.set_finger_icons(std::move(finger_icons));
  ui_->set_pointer(input_.pointer_x(), input_.pointer_y(), input_.pointer_held());
  ui_->set_held_pads(input_.held_pads());

  // Scripted runs step a fixed 1/60 s so their pictures do not depend on speed.
  const Uint64 now = SDL_GetPerformanceCounter();
  double dt = static_cast<double>(now - last_) / ticks_;
  last_ = now;
  if (scripted_) dt = kScriptedFrame;
  dt = std::clamp(dt, 0.0, kMaxFrame);
  eng_->input() = input_.vehicle(static_cast<float>(dt));
  clock_ += dt;
  if (watch_ && watch_->changed(clock_)) reload_from_disk(*eng_);
  if (pilot_ && eng_->scene() != pilot_scene_) pilot_.reset();  // its level has gone
  if (pilot_) pilot_->step(dt);
  eng_->frame(dt);
  if (eng_->device().quit_requested()) running_ = false;
  const Feel f = feel();
  audio_.update(eng_->scene(), *eng_, f.speed ? f.speed->speed() : 0.0f);
}

// What the sound and the view take from the scene: the vehicle's speed, a hit's
// shake, the camera that draws.
DesktopGame::Feel DesktopGame::feel() {
  Feel f;
  if (Scene* s = eng_->scene())
    s->visit([&](GameObject& o) {
      if (!o.active()) return;
      for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (!f.speed) f.speed = dynamic_cast<Speedometer*>(c.get());
        if (!f.hit) f.hit = dynamic_cast<HitFeedback*>(c.get());
        if (!f.camera) f.camera = dynamic_cast<Camera*>(c.get());
      }
    });
  return f;
}

void DesktopGame::draw(int w, int h) {
  if (window_.portrait()) {
    ui_->draw_notice("Turn the window wider than it is tall to play", w, h);
    return;
  }
  if (Scene* s = eng_->scene()) {
    // The interface is laid out first (as the game stands, before the moves below
    // that are for the 3D picture only): what it will paint over is not shaded.
    ui_->prepare(*s, eng_->ads(), w, h, clock_, &covered_);
    // Bodies drawn between their last two physics steps, for this picture only.
    PhysicsWorld* physics = eng_->physics();
    if (physics) physics->begin_drawing(eng_->step_fraction());
    // A hit shakes the view: the camera is moved for this picture only, so nothing
    // the game reads of it changes.
    const Feel f = feel();
    const glm::vec3 shake = f.hit && f.camera ? f.hit->shake_offset() : glm::vec3(0.0f);
    GameObject* cam = f.camera ? &f.camera->game_object() : nullptr;
    const glm::vec3 at = cam ? cam->position() : glm::vec3(0.0f);
    if (cam && shake != glm::vec3(0.0f)) cam->set_position(at + cam->rotation() * shake);
    renderer_->render(*s, w, h, ui_->hides_view(*s, w, h), covered_);
    if (!view_error_told_ && !renderer_->error().empty()) {
      view_error_told_ = true;  // the game goes on, with the background for a view
      eng_->log().error("the 3D view cannot be drawn: " + renderer_->error());
    }
    if (cam && shake != glm::vec3(0.0f)) cam->set_position(at);
    if (physics) physics->end_drawing();
    ui_->present();
    // A window in the background says why nothing moves.
    if (held_) ui_->draw_caption("Paused while the window is in the background", w, h);
  }
}

// ---- screenshots ---------------------------------------------------------------

bool DesktopGame::screenshot() {
  int w = 1, h = 1;
  window_.drawable(&w, &h);
  if (!write_screenshot(options_.screenshot, w, h)) {
    std::fprintf(stderr, "kerbside: cannot write %s\n", options_.screenshot.c_str());
    return false;
  }
  return true;
}

// Vsync accepted is not vsync kept: a minimised or hidden window, an offscreen
// surface or a driver set to ignore it return from the swap at once, and the loop
// would spin a core. A floor well under any display's refresh catches that.
void DesktopGame::pace() {
#ifdef __EMSCRIPTEN__
  return;  // the browser paces its animation frames to the display
#endif
  if (scripted_) return;
  const double least = window_.vsync() && !window_.unseen() ? kVsyncFloor : kPacedFrame;
  const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last_) / ticks_;
  if (spent < least) SDL_Delay(static_cast<Uint32>((least - spent) * 1000.0));
}

bool DesktopGame::begin() {
  try {
    if (start()) return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kerbside: %s\n", e.what());
#ifdef __EMSCRIPTEN__
    web::show_error(e.what());
#endif
  }
  return false;
}

bool DesktopGame::frame() {
  apply_script(frame_);
  poll_events();
  if (!running_) return false;
  window_.settle();
#ifdef __EMSCRIPTEN__
  // An error of the game's (a content file that does not load) says so on the page.
  const auto& lines = eng_->log().lines();
  for (; log_seen_ < lines.size(); ++log_seen_)
    if (lines[log_seen_].rfind("error: ", 0) == 0 &&
        lines[log_seen_].substr(7) != eng_->notice().text)  // the game shows its notices
      web::show_problem(lines[log_seen_].substr(7));
#endif
  // A portrait window is refused as the game's screen: the game waits, as unfocused.
  if (window_.portrait() != portrait_) {
    portrait_ = !portrait_;
    hold(window_.holding() || portrait_);
  }
  if (!held_) step();
  int w = 1, h = 1;
  window_.drawable(&w, &h);
  // A held window still shows its last picture (redrawn now and then, as it wakes
  // for events), unless nothing of it is on screen.
  const bool shown = !held_ || scripted_ || portrait_ || !window_.unseen();
  if (shown) draw(w, h);
  if (scripted_ && frame_ + 1 >= options_.frames) {
    running_ = false;
    if (!options_.screenshot.empty()) {
      shot_taken_ = true;
      if (!screenshot()) exit_code_ = 1;
    }
  }
  if (shown) {
    renderer_->end_frame(scripted_);
    window_.swap();
    if (options_.note_first_frame && !first_noted_) {
      first_noted_ = true;
      // The swap hands the frame over; finished, it is what the window shows.
      if (!scripted_) renderer_->end_frame(true);
      std::fputs("kerbside: first frame shown\n", stderr);
      std::fflush(stderr);
    }
    // Once the first frame is on screen (and the game goes on).
    if (running_ && !later_warmup_.empty())
      GlWarmup::shared().start(std::exchange(later_warmup_, {}));
  }
  pace();
  ++frame_;
  return running_;
}

int DesktopGame::end() {
  // The game quit before the last frame: picture what it left on screen.
  if (!options_.screenshot.empty() && !shot_taken_ && eng_->scene()) {
    int w = 1, h = 1;
    window_.drawable(&w, &h);
    draw(w, h);
    if (!screenshot()) exit_code_ = 1;
  }
#ifndef __EMSCRIPTEN__
  if (!scripted_) window_.placement().remember(eng_->records());
#endif
  if (options_.on_exit) options_.on_exit(*eng_);
  device_->pad = nullptr;
  return exit_code_;
}

#ifdef __EMSCRIPTEN__
std::string DesktopGame::command(const std::string& line) {
  if (line == "autopilot") {
    if (!eng_->scene()) return "error: no scene";
    pilot_ = make_self_drive(*eng_);
    pilot_scene_ = eng_->scene();
    return "ok";
  }
  if (line == "scene") return eng_->scene() ? eng_->scene()->name() : "";
  if (line == "interstitial") return ui_->interstitial_up() ? "up" : "none";
  if (line == "held") return held_ ? (portrait_ ? "portrait" : "away") : "playing";
  if (line == "input") {
    const VehicleInput& in = eng_->input();
    return std::to_string(in.throttle) + " " + std::to_string(in.steer) +
           (in.brake ? " brake" : "");
  }
  Scene* s = eng_->scene();
  if (s && (line.rfind("active ", 0) == 0 || line.rfind("where ", 0) == 0)) {
    const bool where = line[0] == 'w';
    GameObject* o = s->find_path(line.substr(where ? 6 : 7));
    if (!where) return o && o->active() ? "true" : "false";
    // The centre of the object's widget, in drawable pixels, where a tap reaches it.
    Widget* widget = nullptr;
    if (o)
      for (auto& c : o->components())
        if (!widget) widget = dynamic_cast<Widget*>(c.get());
    int w = 1, h = 1;
    window_.drawable(&w, &h);
    float cx = 0.0f, cy = 0.0f;
    if (!widget || !o->active() || !ui_->widget_rect(*s, *widget, w, h, &cx, &cy))
      return "error: not on screen";
    return std::to_string(cx) + " " + std::to_string(cy);
  }
  if (line.rfind("record ", 0) == 0) {
    std::string_view ns, name;
    if (!Records::split(std::string_view(line).substr(7), &ns, &name)) return "error: not NS/NAME";
    const auto v = eng_->records().integer(ns, name);
    return v ? std::to_string(*v) : "absent";
  }
  if (line.rfind("pref ", 0) == 0) {
    const std::string key = line.substr(5);
    return eng_->settings().has(key) ? std::to_string(eng_->settings().get(key)) : "absent";
  }
  if (options_.command)
    if (std::string answer = options_.command(*eng_, line); !answer.empty()) return answer;
  return "error: unknown command \"" + line + "\"";
}
#endif

int DesktopGame::run() {
  if (!begin()) return 1;
  while (frame()) {
  }
  return end();
}

}  // namespace

#ifdef __EMSCRIPTEN__
void run_in_page(const DesktopOptions& options) {
  // The page keeps the game after main() returns: nothing here is ever freed (the
  // tab's end frees it all).
  static const DesktopOptions kept = options;
  auto* sdl = new SdlLibrary;
  if (!sdl->ok) {
    web::show_error(std::string("cannot start SDL: ") + SDL_GetError());
    return;
  }
  auto* game = new DesktopGame(kept);
  if (!game->begin()) return;
  web::set_command_handler([game](const std::string& line) { return game->command(line); });
  web::run_frames([game] {
    if (game->frame()) return true;
    game->end();
    return false;
  });
}
#endif

int run_desktop(const DesktopOptions& options) {
  // A test or picture run (--frames) plays to nobody: the silent driver keeps the
  // sound's clock without probing sound cards (and their complaints on a machine
  // without one). An explicit driver is left as asked.
  if (options.frames > 0 && !SDL_getenv("SDL_AUDIODRIVER"))
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlLibrary sdl;
  if (!sdl.ok) {
    std::fprintf(stderr, "kerbside: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  // With no display SDL may fall back to drawing off screen, and the game would run
  // unseen until killed. Only a test or picture run (or an explicit driver) wants that.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string chosen = driver ? driver : "";
  if (options.frames <= 0 && !SDL_getenv("SDL_VIDEODRIVER") &&
      (chosen == "offscreen" || chosen == "dummy")) {
    std::fprintf(stderr,
                 "kerbside: no display to open a window on; play headless with "
                 "\"kerbside --headless --scene MM\"\n");
    return 1;
  }
  DesktopGame game(options);
  return game.run();
}

}  // namespace engine
