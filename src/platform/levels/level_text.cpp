/*
 * Splits the text of a level into header entries and piece lines in one pass, keeping line numbers
 * so that faults can be located. Words are views into the text while a line is processed, and only
 * copies go into the result. The first fault throws, so no partly read level is returned.
 */
#include "platform/levels/level_text.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "platform/core/registry.h"

namespace levels {

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
  throw engine::SceneError(file + ":" + std::to_string(line) + ": " + what);
}

// "par:" is a header key; a lone ":" or a word with other punctuation before the colon is not, and
// so starts a piece.
bool is_header_key(const std::string& word) {
  if (word.size() < 2 || word.back() != ':') return false;
  for (std::size_t i = 0; i + 1 < word.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(word[i])) && word[i] != '_') return false;
  return true;
}

// The words of a line, split at white space as a stream would split them.
void split_words(std::string_view raw, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t i = 0;
  for (;;) {
    while (i < raw.size() && std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
    if (i >= raw.size()) return;
    const std::size_t start = i;
    while (i < raw.size() && !std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
    words.push_back(raw.substr(start, i - start));
  }
}

}  // namespace

LevelText parse_level_text(const std::string& text, const std::string& file) {
  LevelText out;
  out.file = file;
  std::vector<std::string_view> words;
  int line = 0;
  // A byte-order mark some editors write at the start of a UTF-8 file is no word.
  const std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  // When no newline is left, eol is the text's end, which moves at past it and ends the loop. A
  // final newline yields one more empty line, skipped below.
  for (std::size_t at = start; at <= text.size();) {
    const std::size_t eol = std::min(text.find('\n', at), text.size());
    std::string_view raw = std::string_view(text).substr(at, eol - at);
    at = eol + 1;
    ++line;
    if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    split_words(raw, words);
    if (words.empty()) continue;
    const std::string first(words.front());
    if (is_header_key(first)) {
      if (!out.pieces.empty()) fail(file, line, "header line \"" + first + "\" after the pieces");
      const std::string key = first.substr(0, first.size() - 1);
      std::string value;
      // The value's words are joined by single spaces, whatever white space stood between them.
      for (std::size_t i = 1; i < words.size(); ++i)
        (value += value.empty() ? "" : " ") += words[i];
      if (value.empty()) fail(file, line, "header \"" + key + "\" has no value");
      if (!out.headers.emplace(key, value).second)
        fail(file, line, "header \"" + key + "\" given twice");
      out.header_lines[key] = line;
      continue;
    }
    PieceLine p;
    p.line = line;
    p.piece = first;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string w(words[i]);
      const auto eq = w.find('=');
      if (eq == std::string::npos) {
        // Plain values are told apart by position alone, so they must all come before the options.
        if (!p.options.empty())
          fail(file, line, "plain value \"" + w + "\" after key=value options");
        p.positional.push_back(w);
      } else {
        // The first '=' splits the word: "a=b=c" sets a to "b=c", while "=3" and "w=" are refused.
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
