#pragma once
// The text form of a level: `#` comments, `key: value` header lines, then one
// placed piece per line, `PIECE 4 20 180 w=3 name=Goal`. Parsing only splits
// lines into words; what the words mean belongs to the pieces.
#include <map>
#include <string>
#include <vector>

namespace levels {

struct PieceLine {
  int line = 0;                                // 1-based, for messages
  std::string piece;                           // first word
  std::vector<std::string> positional;         // words without '='
  std::map<std::string, std::string> options;  // key=value words
};

struct LevelText {
  std::string file;                            // as named in messages
  std::map<std::string, std::string> headers;  // theme, par, …
  std::map<std::string, int> header_lines;
  std::vector<PieceLine> pieces;
};

// Throws engine::SceneError "FILE:LINE: fault" on a line it cannot split.
LevelText parse_level_text(const std::string& text, const std::string& file);

}  // namespace levels
