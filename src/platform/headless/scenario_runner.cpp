// Reads scenario files line by line and runs each line through the command
// tables (scenario_commands.h). The language is listed in README.md.
#include "platform/headless/scenario_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/core/registry.h"
#include "platform/headless/scenario_context.h"
#include "platform/scenario/scenario_commands.h"

namespace engine {

namespace {

std::vector<std::string> tokenize(const std::string& line, bool& ok) {
  std::vector<std::string> out;
  std::size_t i = 0;
  ok = true;
  // Whole-line comments only: "#3" is a build index in "scene #3".
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos || line[first] == '#') return out;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string tok;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        tok += line[i++];
      }
      if (i >= line.size()) ok = false;  // unterminated quote
      ++i;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        tok += line[i++];
    }
    out.push_back(tok);
  }
  return out;
}

void report(const std::string& file, int number, const std::string& line,
            const std::string& expected, const std::string& actual) {
  std::string trimmed = line;
  trimmed.erase(0, trimmed.find_first_not_of(" \t"));
  std::printf("%s:%d: %s\n  expected: %s\n  actual:   %s\n", file.c_str(), number, trimmed.c_str(),
              expected.c_str(), actual.c_str());
}

// Scenario files are small; a larger one is not a scenario.
constexpr off_t kMaxScenarioBytes = 16 << 20;

// The file's text, or an explanation. A directory would read as an empty file that
// passes; a FIFO or a device would block or never end.
bool read_scenario(const std::string& file, std::string& text, std::string& why) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) why = "not a regular file";
  if (ok && st.st_size > kMaxScenarioBytes) {
    ok = false;
    why = "larger than " + std::to_string(kMaxScenarioBytes >> 20) + " MB";
  }
  text.assign(ok ? static_cast<std::size_t>(st.st_size) : 0, '\0');
  std::size_t got = 0;
  while (ok && got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      if (!ok) why = std::strerror(errno);
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  ::close(fd);
  return ok;
}

// Returns true when every line passed.
bool run_file(const std::string& file, const ScenarioOptions& options) {
  std::string text, why;
  if (!read_scenario(file, text, why)) {
    std::printf("%s: cannot read the scenario file: %s\n", file.c_str(), why.c_str());
    return false;
  }
  return run_scenario_text(text, file, options);
}

}  // namespace

bool run_scenario_text(const std::string& text, const std::string& file,
                       const ScenarioOptions& options) {
  std::istringstream in(text);
  Registry::instance().reset_statics();  // as if the game had just started
  ScenarioContext context(file, options);
  std::string line;
  int number = 0, checks = 0;
  while (std::getline(in, line)) {
    ++number;
    bool ok = true;
    auto args = tokenize(line, ok);
    if (args.empty() && ok) continue;
    try {
      if (!ok) scenario_fail("a line with balanced quotes", "an unterminated quote");
      run_scenario_line(context, args);
      ++checks;
    } catch (const ScenarioFailure& f) {
      report(file, number, line, f.expected, f.actual);
      return false;
    } catch (const std::exception& e) {
      report(file, number, line, "the command to run", e.what());
      return false;
    }
  }
  if (options.verbose) std::printf("%s: %d lines passed\n", file.c_str(), checks);
  return true;
}

int run_scenarios(const std::vector<std::string>& files, const ScenarioOptions& options) {
  int passed = 0, failed = 0;
  for (const auto& f : files) {
    if (run_file(f, options))
      ++passed;
    else
      ++failed;
  }
  std::printf("scenarios: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace engine
