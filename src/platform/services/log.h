#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The engine's log. Every line is kept (the scenario runner reads them) and, when
// echo is on, printed to stderr.
class Log {
 public:
  void write(std::string_view line);
  void error(std::string_view line);  // the same, marked as an error
  void set_echo(bool echo) { echo_ = echo; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  bool echo_ = false;
};

}  // namespace engine
