#pragma once
// The scenario language as tables of small handlers. A command is a row: its
// word, its usage line, how many arguments it takes, and the function that runs
// it. Top-level commands live in the "" group; `expect WHAT …` and `set WHAT …`
// are groups of their own, so `expect speed` is a row in the "expect" group.
//
// Adding one from any module (rows register before main runs):
//
//   namespace {
//   void expect_speed(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
//     const double want = engine::scenario_number(a[1]);   // a[0] is REF
//     ...
//     if (...) engine::scenario_fail("speed " + a[1], engine::scenario_fmt(actual));
//   }
//   const engine::ScenarioCommand kRows[] = {
//       {"expect", "speed", "expect speed REF M/S [TOL]", 2, 3, expect_speed},
//   };
//   const bool registered = engine::register_scenario_commands(kRows);
//   }  // namespace
//
// The handler gets only the arguments after the command's words; the runner has
// already checked their count against the row.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// What a command works on: the game being driven (platform/headless/scenario_context.h).
// The registry only passes it through, so it stands on its own below the runtimes.
class ScenarioContext;

// A failed expectation or a malformed line.
struct ScenarioFailure {
  std::string expected;
  std::string actual;
};

[[noreturn]] void scenario_fail(std::string expected, std::string actual);

using ScenarioArgs = std::vector<std::string>;
using ScenarioHandler = void (*)(ScenarioContext&, const ScenarioArgs&);

inline constexpr std::size_t kAnyCount = static_cast<std::size_t>(-1);

struct ScenarioCommand {
  const char* group;  // "" for a top-level command, else "expect" or "set"
  const char* name;
  const char* usage;
  std::size_t min_args;
  std::size_t max_args;  // kAnyCount: no upper bound
  ScenarioHandler run;
};

// Adds rows; a word already taken in its group is a programming error (aborts).
bool register_scenario_commands(std::span<const ScenarioCommand> rows);

// The row for a line's tokens and how many words name it (1 or 2); fails the line
// when none matches.
const ScenarioCommand& find_scenario_command(const ScenarioArgs& tokens, std::size_t& words);

// Runs one tokenized line: finds its row, checks the argument count, calls it.
void run_scenario_line(ScenarioContext& s, const ScenarioArgs& tokens);

// Reading arguments. Each fails the line when the text is not what it must be.
double scenario_number(const std::string& s);         // a finite number
std::int64_t scenario_integer(const std::string& s);  // a whole number
std::int64_t scenario_count(const std::string& s);    // a whole number >= 0
double scenario_seconds(const std::string& s);        // game seconds, 0 to a day
std::string scenario_fmt(double v);

}  // namespace engine
