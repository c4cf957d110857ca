#include "platform/levels/level_text.h"

#include <cctype>
#include <sstream>

#include "platform/core/registry.h"

namespace levels {

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
  throw engine::SceneError(file + ":" + std::to_string(line) + ": " + what);
}

bool is_header_key(const std::string& word) {
  if (word.size() < 2 || word.back() != ':') return false;
  for (std::size_t i = 0; i + 1 < word.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(word[i])) && word[i] != '_') return false;
  return true;
}

}  // namespace

LevelText parse_level_text(const std::string& text, const std::string& file) {
  LevelText out;
  out.file = file;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string first;
    if (!(words >> first)) continue;
    if (is_header_key(first)) {
      if (!out.pieces.empty()) fail(file, line, "header line \"" + first + "\" after the pieces");
      const std::string key = first.substr(0, first.size() - 1);
      std::string value, w;
      while (words >> w) value += (value.empty() ? "" : " ") + w;
      if (value.empty()) fail(file, line, "header \"" + key + "\" has no value");
      if (!out.headers.emplace(key, value).second)
        fail(file, line, "header \"" + key + "\" given twice");
      out.header_lines[key] = line;
      continue;
    }
    PieceLine p;
    p.line = line;
    p.piece = first;
    std::string w;
    while (words >> w) {
      const auto eq = w.find('=');
      if (eq == std::string::npos) {
        if (!p.options.empty())
          fail(file, line, "plain value \"" + w + "\" after key=value options");
        p.positional.push_back(w);
      } else {
        if (eq == 0 || eq + 1 == w.size())
          fail(file, line, "option \"" + w + "\" is not key=value");
        if (!p.options.emplace(w.substr(0, eq), w.substr(eq + 1)).second)
          fail(file, line, "option \"" + w.substr(0, eq) + "\" given twice");
      }
    }
    out.pieces.push_back(std::move(p));
  }
  return out;
}

}  // namespace levels
