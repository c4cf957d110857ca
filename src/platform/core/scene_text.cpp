/*
 * Reads a scene file into memory and parses it, turning faults into SceneErrors that name the file
 * and, where known, line and column. parse_scene_text runs check_nesting before the parser; that
 * counts depth in one pass and walks the text again, rebuilding the path, only when the limit is
 * passed. Both scans just skip strings and follow brackets, leaving it to the parser to judge
 * whether the text is valid JSON.
 */
#include "platform/core/scene_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "platform/core/scene_limits.h"

namespace engine {

namespace {

// Scene files are a few tens of kilobytes; anything near this is not one.
constexpr off_t kMaxSceneFileBytes = 64 << 20;

// Both numbers start at 1, and columns count bytes, not characters. In "ab\ncd" byte 4 is the d,
// at 2:2.
std::string line_col(std::string_view text, std::size_t byte) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return std::to_string(line) + ":" + std::to_string(col);
}

// The deepest nesting of lists and objects in `text`, strings skipped; stops
// counting once past `limit`.
int deepest(std::string_view text, int limit) {
  int depth = 0, most = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // A backslash takes the next character with it, so an escaped quote does not end the string.
      // The step may land past the end, which the loop conditions allow for.
      for (++i; i < text.size() && text[i] != '"';) i += text[i] == '\\' ? 2 : 1;
    } else if (c == '[' || c == '{') {
      if (++depth > most && (most = depth) > limit) return most;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return most;
}

// The parser itself does not recurse, but everything that walks the document
// afterwards does: refuse deep nesting before parsing, naming where it happens.
// Only a file that is too deep pays for finding where.
void check_nesting(std::string_view text, const std::string& file) {
  if (deepest(text, kMaxJsonDepth) <= kMaxJsonDepth) return;
  struct Level {
    bool object;
    std::size_t index = 0;
    std::string_view key;
  };
  std::vector<Level> open;
  // The latest string seen, which becomes a key only when a ':' follows. It is a view into text,
  // with escapes left as written.
  std::string_view last_string;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      last_string = text.substr(start, std::min(i, text.size()) - start);
    } else if (c == '[' || c == '{') {
      // Reached at the bracket that would open level 129, while the 128 already open give the
      // path.
      if (open.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
        std::string at;
        for (const Level& l : open) {
          if (l.object) {
            if (!at.empty()) at += '.';
            at += l.key;
          } else {
            (at += '[') += std::to_string(l.index);
            at += ']';
          }
        }
        throw SceneError(file + ":" + line_col(text, i) + ": " +
                         (at.empty() ? "(top)" : shortened(at)) + ": nested deeper than " +
                         std::to_string(kMaxJsonDepth) + " levels");
      }
      open.push_back({c == '{', 0, {}});
    } else if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
    } else if (c == ',' && !open.empty()) {
      ++open.back().index;
    } else if (c == ':' && !open.empty()) {
      open.back().key = last_string;
    }
  }
}

}  // namespace

std::string read_scene_file(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe could wait for a writer before the check for a
  // regular file is reached.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw SceneError(path + ": cannot read the file (" + std::strerror(errno) + ")");
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the one read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw SceneError(path + ": not a regular file");
  if (st.st_size > kMaxSceneFileBytes)
    throw SceneError(path + ": larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MB");
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  // A read may return less than asked for. A file that shrank meanwhile ends the loop early and
  // the text is cut to what came; one that grew is read up to its earlier size.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SceneError(path + ": cannot read the file (" + std::strerror(errno) + ")");
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

Json parse_scene_text(const std::string& text, const std::string& file) {
  check_nesting(text, file);
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    // Drops the library's prefix, which holds a position of its own. The byte it reports counts
    // from 1, so byte 5 is offset 4 for line_col.
    if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    throw SceneError(file + ":" + line_col(text, e.byte == 0 ? 0 : e.byte - 1) +
                     ": bad JSON: " + what);
  } catch (const Json::exception& e) {
    // A number too large for a double, for example; the library names the token.
    std::string what = e.what();
    if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    throw SceneError(file + ": bad JSON: " + what);
  }
}

}  // namespace engine
