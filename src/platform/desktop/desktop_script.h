#pragma once
// Scripted input for tests and screenshots: one event per line,
//   FRAME click X Y     a left click at canvas point (X, Y) of the 1280×720 canvas
//   FRAME tap X Y       the same point tapped on a touch screen (as SDL reports a tap)
//   FRAME key NAME      a key press (SDL key name: Return, Escape, Left, W, …)
//   FRAME down NAME     a key held from this frame …
//   FRAME up NAME       … until this one
//   FRAME blur          the window loses the focus (as when the player switches away)
//   FRAME focus         … and gets it back
//   FRAME size W H      the window is resized to W × H (as a player would drag it)
//   FRAME autopilot     the autopilot drives the running level from here (a picture
//                       of a finished level)
//   FRAME played S      the ad service counts S seconds played so far (its display
//                       rules keep interstitials out of a player's first minutes)
// FRAME counts from 0 (the first frame); events apply before that frame runs.
// Blank lines and lines starting with # are skipped.
#include <string>
#include <vector>

namespace engine {

struct ScriptEvent {
  enum class Kind { click, tap, key, down, up, blur, focus, size, autopilot, played };
  long frame = 0;
  Kind kind = Kind::key;
  float x = 0.0f, y = 0.0f;
  std::string key;
};

// False with *error ("file:line: what") when a line cannot be read.
bool parse_script(const std::string& text, const std::string& file, std::vector<ScriptEvent>* out,
                  std::string* error);
bool load_script(const std::string& path, std::vector<ScriptEvent>* out, std::string* error);

}  // namespace engine
