#pragma once
// The game's window: an SDL2 window with a GLES 3 context (else GL 3.3 core), its
// drawable size, fullscreen, and whether the player is looking at it. While the
// window is unfocused, minimised or hidden the game holds.
#include <SDL.h>

#include <string>

namespace engine {

class Records;

// The window as the player left it, kept in the records ("window"/"width",
// "height", "fullscreen"), never among the game's settings keys. Older games kept
// it as the settings keys "WindowWidth", "WindowHeight" and "WindowFullscreen",
// which are read once into the records.
struct WindowPlacement {
  int width = 1280, height = 720;
  bool fullscreen = false;
  static WindowPlacement recall(const Records& records, int width, int height);
  void remember(Records& records) const;
};

class DesktopWindow {
 public:
  DesktopWindow() = default;
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;
  ~DesktopWindow();

  // Opens the window and makes its context current; false with *error.
  bool open(const WindowPlacement& placement, bool vsync, std::string* error);
  SDL_Window* sdl() const { return window_; }
  Uint32 id() const { return SDL_GetWindowID(window_); }
  bool vsync() const { return vsync_; }

  // Drawable pixels, at least 1 × 1.
  void drawable(int* w, int* h) const;
  // Window points to drawable pixels (they differ on high-density screens).
  void to_pixels(int x, int y, int* px, int* py) const;
  void swap() { SDL_GL_SwapWindow(window_); }

  void toggle_fullscreen();
  // Once a frame: after a switch to or from fullscreen, the window as the screen
  // holds it is made to match the size SDL reports (and draws at). Without a window
  // manager to carry the switch out (a bare X server), the window would keep its
  // old size and the picture its old corner.
  void settle();
  // The size to open at next time: the windowed size, even while fullscreen.
  WindowPlacement placement() const;

  // Focus and visibility from a window event. True when the game should now hold
  // or resume (the answer of holding() changed).
  bool on_event(const SDL_WindowEvent& e);
  bool holding() const { return !focused_ || minimised_; }
  // A window taller than wide shows a notice instead of the game; the game holds.
  bool portrait() const;
  // Nothing of the window is on screen (the loop need not draw so often).
  bool unseen() const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool vsync_ = false;
  bool focused_ = true;  // a window manager that never reports focus must not hold the game
  bool minimised_ = false;
  int windowed_w_ = 1280, windowed_h_ = 720;
  static constexpr int kSettleFrames = 30;
  int settle_frames_ = 0;  // frames left to watch the window's real size
};

}  // namespace engine
