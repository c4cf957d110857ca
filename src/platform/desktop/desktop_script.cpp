/*
 * Turns a text script into a list of input events ordered by frame. load_script reads the whole
 * file and hands its text to parse_script, which works line by line: first the frame number, then
 * the event's name, then what that event needs. The first bad line ends the parse with a message
 * naming file and line.
 */
#include "platform/desktop/desktop_script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {

// Events are appended to *out, so on failure those from the lines before the bad one remain there,
// unsorted.
bool parse_script(const std::string& text, const std::string& file, std::vector<ScriptEvent>* out,
                  std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string first;
    // Skipped lines are still counted, so the reported number matches the file.
    if (!(words >> first) || first[0] == '#') continue;
    auto fail = [&](const std::string& what) {
      if (error) *error = file + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    ScriptEvent e;
    std::string kind;
    try {
      std::size_t used = 0;
      e.frame = std::stol(first, &used);
      // stol stops at the first non-digit: "12ab" gives 12 with used = 2 of 4 characters, and is
      // refused here.
      if (used != first.size() || e.frame < 0)
        return fail("\"" + first + "\" is not a frame number");
    } catch (const std::exception&) {
      return fail("\"" + first + "\" is not a frame number");
    }
    if (!(words >> kind)) return fail("missing the event after the frame number");
    if (kind == "click" || kind == "tap") {
      e.kind = kind == "click" ? ScriptEvent::Kind::click : ScriptEvent::Kind::tap;
      if (!(words >> e.x >> e.y)) return fail(kind + " needs X Y");
    } else if (kind == "key" || kind == "down" || kind == "up") {
      e.kind = kind == "key"    ? ScriptEvent::Kind::key
               : kind == "down" ? ScriptEvent::Kind::down
                                : ScriptEvent::Kind::up;
      // Takes the rest of the line, since a key name may contain spaces ("Left Shift"); the loop
      // below drops trailing blanks and a Windows line ending's \r.
      std::getline(words >> std::ws, e.key);
      while (!e.key.empty() && (e.key.back() == ' ' || e.key.back() == '\r')) e.key.pop_back();
      if (e.key.empty()) return fail(kind + " needs a key name");
    } else if (kind == "size") {
      e.kind = ScriptEvent::Kind::size;
      if (!(words >> e.x >> e.y) || e.x < 1 || e.y < 1) return fail("size needs W H");
    } else if (kind == "blur" || kind == "focus") {
      e.kind = kind == "blur" ? ScriptEvent::Kind::blur : ScriptEvent::Kind::focus;
    } else if (kind == "autopilot") {
      e.kind = ScriptEvent::Kind::autopilot;
    } else if (kind == "played") {
      e.kind = ScriptEvent::Kind::played;
      if (!(words >> e.x) || !(e.x >= 0)) return fail("played needs seconds, 0 or more");
    } else {
      return fail("unknown event \"" + kind +
                  "\" (click, tap, key, down, up, blur, focus, size, autopilot, played)");
    }
    out->push_back(e);
  }
  // Lines may come in any frame order; the stable sort keeps events of one frame in file order.
  std::stable_sort(out->begin(), out->end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

bool load_script(const std::string& path, std::vector<ScriptEvent>* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read the script " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_script(ss.str(), path, out, error);
}

}  // namespace engine
