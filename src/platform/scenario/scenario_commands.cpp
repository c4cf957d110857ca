// The tables behind the scenario language, and the strict readers of its numbers:
// a check that reads NaN, a count that wraps or a number with trailing junk
// would let a line pass without testing anything, so each is refused.
#include "platform/scenario/scenario_commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace engine {

namespace {

using Table = std::map<std::string, ScenarioCommand, std::less<>>;

// Built on the first call, so it is there even for a registration that runs before main. Map nodes
// stay put, so a row handed out by reference outlives later registrations.
std::map<std::string, Table, std::less<>>& groups() {
  static std::map<std::string, Table, std::less<>> all;
  return all;
}

}  // namespace

// Never returns normally; the readers and the lookup below use their values right after a check,
// relying on the throw.
void scenario_fail(std::string expected, std::string actual) {
  throw ScenarioFailure{std::move(expected), std::move(actual)};
}

bool register_scenario_commands(std::span<const ScenarioCommand> rows) {
  for (const ScenarioCommand& row : rows) {
    // emplace leaves an existing row alone and reports false, so a repeated name within a group
    // stops the program instead of being dropped silently.
    if (!groups()[row.group].emplace(row.name, row).second) {
      std::fprintf(stderr, "scenario command \"%s %s\" registered twice\n", row.group, row.name);
      std::abort();
    }
  }
  return true;
}

// Needs at least one token. Single-word commands sit in the group with the empty name and win over
// a group of the same name; otherwise the first two tokens pick the row. `words` tells the caller
// how many tokens were the name, so the rest are arguments.
const ScenarioCommand& find_scenario_command(const ScenarioArgs& tokens, std::size_t& words) {
  const std::string& word = tokens[0];
  const Table& top = groups()[""];
  if (auto it = top.find(word); it != top.end()) {
    words = 1;
    return it->second;
  }
  auto group = groups().find(word);
  if (group == groups().end()) scenario_fail("a command", "unknown command \"" + word + "\"");
  if (tokens.size() < 2) scenario_fail(word + " WHAT …", "nothing after " + word);
  auto it = group->second.find(tokens[1]);
  if (it == group->second.end())
    scenario_fail(
        "one of: " +
            [&] {
              std::string names;
              for (const auto& [name, row] : group->second)
                names += (names.empty() ? "" : " ") + name;
              return names;
            }(),
        "unknown: " + word + " " + tokens[1]);
  words = 2;
  return it->second;
}

void run_scenario_line(ScenarioContext& s, const ScenarioArgs& tokens) {
  std::size_t words = 0;
  const ScenarioCommand& row = find_scenario_command(tokens, words);
  const ScenarioArgs args(tokens.begin() + static_cast<std::ptrdiff_t>(words), tokens.end());
  // The limits count arguments only, without the words of the command's name, and are checked
  // before the command runs.
  if (args.size() < row.min_args || args.size() > row.max_args)
    scenario_fail(std::string("usage: ") + row.usage, "wrong arguments");
  row.run(s, args);
}

double scenario_number(const std::string& s) {
  double v = 0;
  const char* end = s.data() + s.size();
  // from_chars takes no leading plus, so one is stepped over here.
  const char* begin = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  if (s.empty() || ptr != end || ec == std::errc::invalid_argument)
    scenario_fail("a number", "\"" + s + "\"");
  // from_chars reads "inf" and "nan" as valid numbers, hence the isfinite test. For "1e999" it
  // leaves v at 0, so only the error code tells.
  if (ec == std::errc::result_out_of_range || !std::isfinite(v))
    scenario_fail("a finite number", "\"" + s + "\"");
  return v;
}

std::int64_t scenario_integer(const std::string& s) {
  std::int64_t v = 0;
  const char* end = s.data() + s.size();
  const char* begin = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  // "1.5" parses as 1 and stops at the dot, short of the end, so it is refused rather than cut
  // down.
  if (s.empty() || ptr != end || ec == std::errc::invalid_argument)
    scenario_fail("a whole number", "\"" + s + "\"");
  if (ec == std::errc::result_out_of_range)
    scenario_fail("a whole number within 64 bits", "\"" + s + "\"");
  return v;
}

std::int64_t scenario_count(const std::string& s) {
  const std::int64_t v = scenario_integer(s);
  if (v < 0) scenario_fail("a count of 0 or more", "\"" + s + "\"");
  return v;
}

double scenario_seconds(const std::string& s) {
  // A day of game time is far beyond any scenario; more is a typo, not a wait.
  constexpr double kDay = 86400;
  // NaN is already refused in here; it would slip through the range test below, since both
  // comparisons with it are false.
  const double seconds = scenario_number(s);
  if (seconds < 0 || seconds > kDay) scenario_fail("seconds from 0 to 86400", s);
  return seconds;
}

std::string scenario_fmt(double v) {
  std::ostringstream s;
  // Six significant digits, not decimals: 0.1 + 0.2 prints as 0.3 and 1234567 as 1.23457e+06.
  s.precision(6);
  s << v;
  return s.str();
}

}  // namespace engine
