#pragma once
// The desktop game: an SDL2 window with a GLES 3 context, real-time frames,
// keyboard/mouse/gamepad input, sound, links opened without a shell.
#include <functional>
#include <string>

namespace engine {

class Engine;

struct DesktopOptions {
  std::string scene;        // empty: the first scene of the build list
  std::string data_dir;     // empty: the default data folder
  std::string content_dir;  // empty: the default content folder
  int width = 1280;
  int height = 720;
  long frames = 0;  // > 0: stop after this many frames of a fixed 1/60 s (tests, screenshots)
  std::string screenshot;   // with frames: write the last frame here as PNG
  std::string script;       // a file of "FRAME click X Y" / "FRAME key NAME" lines, for tests
  bool size_given = false;  // false: the window opens at its remembered size, else this one
  // Say on standard error when the first frame is on screen, so a start can be timed
  // to it (and not to the exit).
  bool note_first_frame = false;
  // After the last frame, while the game is still there (the command line reports).
  std::function<void(Engine&)> on_exit;
  // Before the first scene loads (a replay to watch arms its inputs here).
  std::function<void(Engine&)> on_start;
  // The page's commands the game itself does not know (the browser build's
  // "replay-link NAME"); an empty answer means unknown here too.
  std::function<std::string(Engine&, const std::string&)> command;
};

// Returns the process exit code.
int run_desktop(const DesktopOptions& options);

#ifdef __EMSCRIPTEN__
// In a browser page: starts the game and hands its frames to the browser's loop,
// then returns at once; the page calls each frame until the player leaves.
void run_in_page(const DesktopOptions& options);
#endif

}  // namespace engine
