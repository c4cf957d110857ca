#include "platform/desktop/desktop_window.h"

#include <algorithm>

#if defined(__linux__)
#include <dlfcn.h>
#endif
#include <SDL_syswm.h>

#include "platform/services/settings.h"

namespace engine {

namespace {

constexpr const char* kRecords = "window";
constexpr const char* kWidth = "width";
constexpr const char* kHeight = "height";
constexpr const char* kFullscreen = "fullscreen";
[[maybe_unused]] const bool adopted =
    register_adoption(kRecords, {{"WindowWidth", kRecords, kWidth},
                                 {"WindowHeight", kRecords, kHeight},
                                 {"WindowFullscreen", kRecords, kFullscreen}});
constexpr int kMinWidth = 160, kMinHeight = 120;
// After a fullscreen switch: frames to wait for a window manager, and to watch.
constexpr int kGrace = 6;

// libepoxy works out each GL function at its first call, and asks there whether a
// GLX context is current: while the system's libGL is not loaded (EGL windows:
// Wayland, offscreen) it searches the library path for it anew every time, some
// 20 ms of a start over a few hundred functions. Loaded once, it is found at once.
// Without a libGL nothing changes.
void load_gl_dispatch() {
#if defined(__linux__)
  static const bool loaded = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL) != nullptr;
  (void)loaded;
#endif
}

// The few Xlib calls that tell and set the window's real size, from the library
// SDL itself has loaded (null on a system without one).
struct Xlib {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(__linux__)
  using Geometry = int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned*, unsigned*,
                           unsigned*, unsigned*);
  using MoveResize = int (*)(Display*, ::Window, int, int, unsigned, unsigned);
  using Flush = int (*)(Display*);
  Geometry geometry = nullptr;
  MoveResize move_resize = nullptr;
  Flush flush = nullptr;

  static const Xlib& get() {
    static const Xlib x = [] {
      Xlib l;
      if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL)) {
        l.geometry = reinterpret_cast<Geometry>(dlsym(lib, "XGetGeometry"));
        l.move_resize = reinterpret_cast<MoveResize>(dlsym(lib, "XMoveResizeWindow"));
        l.flush = reinterpret_cast<Flush>(dlsym(lib, "XFlush"));
      }
      if (!l.geometry || !l.move_resize || !l.flush) l = Xlib{};
      return l;
    }();
    return x;
  }
#endif
};

}  // namespace

WindowPlacement WindowPlacement::recall(const Records& records, int width, int height) {
  WindowPlacement p{width, height, false};
  const int w = records.integer_or(kRecords, kWidth, 0);
  const int h = records.integer_or(kRecords, kHeight, 0);
  // A remembered size that is not a sensible window (or none) leaves the default.
  if (w >= kMinWidth && h >= kMinHeight && w <= 16384 && h <= 16384 && h <= w) {
    p.width = w;
    p.height = h;
  }
  p.fullscreen = records.integer_or(kRecords, kFullscreen, 0) == 1;
  return p;
}

void WindowPlacement::remember(Records& records) const {
  // Only what changed is written: each write is a commit.
  auto keep = [&](const char* name, int value) {
    if (records.integer(kRecords, name) != value) records.set_integer(kRecords, name, value);
  };
  keep(kWidth, width);
  keep(kHeight, height);
  keep(kFullscreen, fullscreen ? 1 : 0);
}

DesktopWindow::~DesktopWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

bool DesktopWindow::open(const WindowPlacement& placement, bool vsync, std::string* error) {
  load_gl_dispatch();
  const int want_w = std::max(kMinWidth, placement.width);
  const int want_h = std::max(kMinHeight, placement.height);
  windowed_w_ = want_w;
  windowed_h_ = want_h;
  // OpenGL ES 3.0 first (the phone profile); where the driver offers no ES 3, a
  // desktop 3.3 core context runs the same shaders. SDL picks the GL library for a
  // window when it is made, so each attempt makes its own window.
  struct Profile {
    int mask, major, minor;
  };
  const Profile profiles[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
                              {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (placement.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  for (const Profile& p : profiles) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.mask);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("Kerbside", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, want_w,
                               want_h, flags);
    if (!window_) {
      *error = std::string("cannot open a window: ") + SDL_GetError();
      continue;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
      context_ = SDL_GL_CreateContext(window_);
    }
    if (context_) break;
    *error = std::string("cannot create an OpenGL ES 3.0 or OpenGL 3.3 context: ") + SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!context_) return false;
  SDL_GL_MakeCurrent(window_, context_);
  if (placement.fullscreen) settle_frames_ = kSettleFrames;
  SDL_SetWindowMinimumSize(window_, kMinWidth, kMinHeight);
  // Without vsync ("not supported" on some X servers) the loop paces itself.
  vsync_ = vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync) SDL_GL_SetSwapInterval(0);
  return true;
}

void DesktopWindow::drawable(int* w, int* h) const {
  SDL_GL_GetDrawableSize(window_, w, h);
  *w = std::max(1, *w);
  *h = std::max(1, *h);
}

void DesktopWindow::to_pixels(int x, int y, int* px, int* py) const {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  drawable(&dw, &dh);
  *px = x * dw / std::max(1, ww);
  *py = y * dh / std::max(1, wh);
}

void DesktopWindow::toggle_fullscreen() {
  const bool now = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!now) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
  SDL_SetWindowFullscreen(window_, now ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Back to the size it had before (a window manager does so by itself; a bare X
  // server leaves the window as large as the screen).
  if (now) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
  settle_frames_ = kSettleFrames;
}

void DesktopWindow::settle() {
  if (settle_frames_ <= 0) return;
  --settle_frames_;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(__linux__)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const Xlib& x = Xlib::get();
  if (!x.geometry || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
    settle_frames_ = 0;
    return;
  }
  int sw = 0, sh = 0;
  SDL_GetWindowSize(window_, &sw, &sh);
  ::Window root = 0;
  int rx = 0, ry = 0;
  unsigned rw = 0, rh = 0, border = 0, depth = 0;
  if (!x.geometry(info.info.x11.display, info.info.x11.window, &root, &rx, &ry, &rw, &rh, &border,
                  &depth)) {
    settle_frames_ = 0;
    return;
  }
  if (static_cast<int>(rw) == sw && static_cast<int>(rh) == sh) {
    settle_frames_ = 0;  // the window manager did it, or it was so already
    return;
  }
  // A window manager answers within a few frames; past those, nobody will.
  if (settle_frames_ > kSettleFrames - kGrace) return;
  int px = 0, py = 0;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SDL_Rect bounds{0, 0, sw, sh};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
    px = bounds.x;
    py = bounds.y;
  } else {
    SDL_GetWindowPosition(window_, &px, &py);
  }
  x.move_resize(info.info.x11.display, info.info.x11.window, px, py, static_cast<unsigned>(sw),
                static_cast<unsigned>(sh));
  x.flush(info.info.x11.display);
  settle_frames_ = 0;
#else
  settle_frames_ = 0;
#endif
}

WindowPlacement DesktopWindow::placement() const {
  WindowPlacement p;
  p.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (p.fullscreen) {
    p.width = windowed_w_;
    p.height = windowed_h_;
  } else {
    SDL_GetWindowSize(window_, &p.width, &p.height);
  }
  return p;
}

bool DesktopWindow::on_event(const SDL_WindowEvent& e) {
  const bool was = holding();
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimised_ = false;
      break;
    default:
      break;
  }
  return holding() != was;
}

bool DesktopWindow::portrait() const {
  int w = 1, h = 1;
  drawable(&w, &h);
  return h > w;
}

bool DesktopWindow::unseen() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

}  // namespace engine
