/*
 * Turns a file or a link's text into a decoded replay and writes replay bytes back to disk. Both
 * loaders for watching end in playable, which can still turn a decoded replay down; the
 * command-line check and the scenario handlers use the reader directly and leave the verdict to
 * replays::check. Scenario lines reach their handlers through replay_line, which matches the word
 * and the argument count. Handlers report failure with scenario_fail, and the code after such a
 * call counts on it not returning.
 */
#include "app/replay_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/engine.h"
#include "platform/headless/scenario_context.h"
#include "platform/scenario/scenario_commands.h"
#include "platform/ui/ui.h"
#include "state/replays.h"

namespace kerbside {

std::optional<engine::Replay> read_replay_file(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot open " + path;
    return std::nullopt;
  }
  // One byte past the largest replay is enough to refuse a larger file unread.
  std::vector<std::uint8_t> bytes(engine::Replay::kMaxBytes + 1);
  // A file shorter than the buffer sets the end and fail bits, which is the normal case here, so
  // gcount gives the real length and only the bad bit counts as a read error. An empty file goes
  // on to decode_replay as zero bytes.
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    *why = "cannot read " + path;
    return std::nullopt;
  }
  return engine::decode_replay(bytes, why);
}

bool write_replay_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       std::string* why) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only here. Stream errors
  // stick, so the one test after it covers the open, the write and the close.
  out.close();
  if (!out) {
    *why = "cannot write " + path;
    return false;
  }
  return true;
}

namespace {

// A replay that read, unless it is of another build or of a level changed since.
std::optional<engine::Replay> playable(std::optional<engine::Replay> replay,
                                       const std::string& content_dir, std::string* why) {
  // The reader or decoder has already put its reason in *why, so it is left as it is.
  if (!replay) return std::nullopt;
  if (std::string refused = replays::refusal(content_dir, *replay); !refused.empty()) {
    *why = refused;
    return std::nullopt;
  }
  return replay;
}

}  // namespace

std::optional<engine::Replay> replay_to_watch(const std::string& path,
                                              const std::string& content_dir, std::string* why) {
  return playable(read_replay_file(path, why), content_dir, why);
}

// The length limit rounds up to whole groups of four: for a maximum of 4 bytes it is (4 + 2) / 3 *
// 4 = 8 characters. Those can carry 6 bytes, so a text that passes may still decode to slightly
// more than the maximum, and decode_replay gets the exact size.
std::optional<engine::Replay> replay_link_to_watch(std::string_view text,
                                                   const std::string& content_dir,
                                                   std::string* why) {
  // Four characters carry three bytes: anything longer holds more than a replay may.
  if (text.size() > (engine::Replay::kMaxBytes + 2) / 3 * 4) {
    *why = "the link is too long for a replay";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  if (!engine::from_base64url(text, &bytes)) {
    *why = "the link is not a replay (it is not base64url)";
    return std::nullopt;
  }
  return playable(engine::decode_replay(bytes, why), content_dir, why);
}

void arm_replay(engine::Engine& engine, const engine::Replay& replay) {
  replays::watch(engine, replay, true);
}

// An unreadable file and a drive that ends differently both give 1; only the printed line tells
// them apart.
int check_replay_file(engine::Engine& engine, const std::string& path) {
  std::string why;
  const std::optional<engine::Replay> replay = read_replay_file(path, &why);
  if (!replay) {
    std::printf("replay %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  const replays::Check c = replays::check(engine, *replay);
  std::printf("replay %s: %s\n", path.c_str(), c.line.c_str());
  return c.ok ? 0 : 1;
}

namespace {

using engine::scenario_fail;

void save(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  const auto& drive = replays::last_drive();
  if (!drive) scenario_fail("a won drive to save", "none since the scenario began");
  const std::vector<std::uint8_t> bytes = engine::encode_replay(*drive);
  // Empty bytes mean the drive could not be encoded. Testing before the write keeps an existing
  // file from being emptied for nothing.
  if (bytes.empty()) scenario_fail("a drive short enough to keep", "a longer one");
  std::string why;
  if (!write_replay_file(a[1], bytes, &why)) scenario_fail("the file written", why);
  s.results["replay bytes"] = std::to_string(bytes.size());
  if (s.options().verbose)
    std::printf("replay %s: %zu bytes, %.2f s\n", a[1].c_str(), bytes.size(), drive->seconds());
}

// Writes the record's bytes as they are stored, without decoding them.
void best(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  const engine::Bytes* bytes = s.eng().records().blob(replays::kRecords, a[1]);
  if (!bytes) scenario_fail("a best drive kept as replays/" + a[1], "none");
  std::string why;
  if (!write_replay_file(a[2], *bytes, &why)) scenario_fail("the file written", why);
}

void check(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  std::string why;
  const std::optional<engine::Replay> replay = read_replay_file(a[1], &why);
  if (!replay) scenario_fail("a replay", why);
  // Converts steps at 50 a second to frames at 60 and adds ten seconds of slack: 3000 steps give
  // 3600 + 600 = 4200 frames. Reserved before the check starts to use them.
  s.reserve_frames(static_cast<std::int64_t>(replay->steps.size()) * 60 / 50 + 10 * 60);
  const replays::Check c = replays::check(s.eng(), *replay);
  if (s.options().verbose) std::printf("%s\n", c.line.c_str());
  if (!c.ok) scenario_fail("the drive finished as recorded", c.line);
}

// A refusal may come from reading or from the check; either way its reason ends up in why, where
// a[2] need only be a part of it.
void refused(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  std::string why;
  const std::optional<engine::Replay> replay = read_replay_file(a[1], &why);
  if (replay) {
    const replays::Check c = replays::check(s.eng(), *replay);
    if (c.ok) scenario_fail("the replay refused: " + a[2], c.line);
    why = c.line;
  }
  if (why.find(a[2]) == std::string::npos) scenario_fail("refused: " + a[2], why);
}

void alter(engine::ScenarioContext&, const engine::ScenarioArgs& a) {
  std::string why;
  std::optional<engine::Replay> replay = read_replay_file(a[1], &why);
  if (!replay) scenario_fail("a replay", why);
  std::vector<std::uint8_t> bytes;
  // The caller guarantees four arguments, so a[3] can be read; a[4] is touched only once the size
  // is known to be 5.
  if (a[3] == "build" && a.size() == 5) {
    replay->build = a[4];
    bytes = engine::encode_replay(*replay);
  } else if (a[3] == "hash" && a.size() == 4) {
    // Flipping one bit always gives a different hash, and altering the result again restores the
    // first.
    replay->level_hash ^= 1;
    bytes = engine::encode_replay(*replay);
  } else if (a[3] == "cut" && a.size() == 5) {
    bytes = engine::encode_replay(*replay);
    const auto n = static_cast<std::size_t>(engine::scenario_count(a[4]));
    // Cutting 30 of 100 bytes leaves 70; cutting 100 or more leaves an empty file instead of
    // wrapping below zero.
    bytes.resize(n < bytes.size() ? bytes.size() - n : 0);
  } else {
    scenario_fail("build TEXT, hash or cut BYTES", a[3]);
  }
  if (!write_replay_file(a[2], bytes, &why)) scenario_fail("the file written", why);
}

// A text as the scenario saw it, to compare with later (a panel a watch went back to).
std::string text_on(engine::ScenarioContext& s, const std::string& ref) {
  engine::GameObject& o = s.ref(ref);
  if (const auto* t = o.get<engine::Text>()) return t->text;
  scenario_fail("a Text on " + ref, "none");
}

// Kept in the scenario's results under a "text " prefix, where same looks it up; remembering the
// same REF again replaces the earlier text.
void remember(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  s.results["text " + a[1]] = text_on(s, a[1]);
}

void same(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  const auto it = s.results.find("text " + a[1]);
  if (it == s.results.end()) scenario_fail("replay remember " + a[1] + " first", "none");
  const std::string now = text_on(s, a[1]);
  if (now != it->second) scenario_fail("\"" + it->second + "\"", "\"" + now + "\"");
}

// What a replay file costs a minute of its driving, against at most `a[2]` bytes.
void size(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  std::string why;
  const std::optional<engine::Replay> replay = read_replay_file(a[1], &why);
  if (!replay) scenario_fail("a replay", why);
  // Without steps there is no driving time to divide by below.
  if (replay->steps.empty()) scenario_fail("a replay of some driving", "no steps");
  std::error_code error;
  const auto bytes = std::filesystem::file_size(a[1], error);
  if (error) scenario_fail("the file's size", error.message());
  // For example, 5000 bytes over 120 s is 5000 * 60 / 120 = 2500 bytes a minute.
  const double per_minute = static_cast<double>(bytes) * 60.0 / replay->seconds();
  const double most = engine::scenario_number(a[2]);
  char line[96];
  std::snprintf(line, sizeof line, "%ju bytes in %.2f s: %.0f bytes a minute",
                static_cast<std::uintmax_t>(bytes), replay->seconds(), per_minute);
  if (s.options().verbose) std::printf("replay %s: %s\n", a[1].c_str(), line);
  if (per_minute > most) scenario_fail("at most " + a[2] + " bytes a minute", line);
}

// The counts include the word itself. Handlers index their arguments unchecked, so a new form
// needs its count tested here; a known word with the wrong count falls through to the usage
// message.
void replay_line(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  if (a[0] == "save" && a.size() == 2) return save(s, a);
  if (a[0] == "best" && a.size() == 3) return best(s, a);
  if (a[0] == "check" && a.size() == 2) return check(s, a);
  if (a[0] == "refused" && a.size() == 3) return refused(s, a);
  if (a[0] == "alter" && a.size() >= 4) return alter(s, a);
  if (a[0] == "remember" && a.size() == 2) return remember(s, a);
  if (a[0] == "same" && a.size() == 2) return same(s, a);
  if (a[0] == "size" && a.size() == 3) return size(s, a);
  scenario_fail(
      "replay save FILE | best NAME FILE | check FILE | refused FILE \"TEXT\" | alter FILE OUT … "
      "| remember REF | same REF | size FILE BYTES",
      a[0]);
}

// One frame of SECONDS, as a window's is after a stall or a scene's load (the
// window takes at most 0.1 s a frame); scenarios otherwise step 1/60 s frames.
void one_frame(engine::ScenarioContext& s, const engine::ScenarioArgs& a) {
  const double seconds = engine::scenario_seconds(a[0]);
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(seconds > 0.0 && seconds <= 1.0)) scenario_fail("a frame of 0 to 1 s", a[0]);
  s.reserve_frames(1);
  s.eng().frame(seconds);
}

const engine::ScenarioCommand kRows[] = {
    {"", "replay", "replay save|best|check|refused|alter|remember|same|size …", 2, 5, replay_line},
    {"", "frame", "frame SECONDS", 1, 1, one_frame},
};
// Initialising this constant is what registers the rows, before any scenario line can run; its
// value is not read.
[[maybe_unused]] const bool registered = engine::register_scenario_commands(kRows);

}  // namespace

}  // namespace kerbside
