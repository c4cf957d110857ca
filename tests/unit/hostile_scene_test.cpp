// Scene files made to break the loader: each is refused with one message naming
// the file, the place and the limit, and a requested load of it leaves the game
// on the scene it was playing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"

namespace {

namespace fs = std::filesystem;

// Feeds scene texts to a headless engine through a temporary content directory and checks how each
// bad one is turned down. The small string builders make the oversized inputs, and the table pairs
// a text with fragments its error message must hold. The parameterised test writes the text as
// broken.json beside a working good.json, loads it directly to catch the exception, then requests
// it again in the running game and compares the log with that exception. Two plain tests cover
// paths that are not regular files and a span ending on the largest int.
std::string times(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One object whose first position number is `expr`, copied by a two-element repeat.
std::string repeated_position(const std::string& expr) {
  // The caller supplies the braces, as in "{N/0}". The text lands inside a JSON string unescaped,
  // so it must hold no quote or backslash.
  return R"({"objects": [{"repeat": "1..2", "name": "P{N}", "position": [")" + expr +
         R"(", 0, 0]}]})";
}

// Wraps `depth` objects named C around one Leaf. A level adds an object and a list, so depth 40 is
// 2 + 80 + 1 = 83 JSON levels: under the 128 for nesting, over the 32 for children. Depth 5000
// meets the 128 first.
std::string nested_children(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += R"({"name": "C", "children": [)";
    close += "]}";
  }
  return R"({"objects": [)" + open + R"({"name": "Leaf"})" + close + "]}";
}

struct Hostile {
  const char* what;
  // A function rather than a string, so a text of many thousand characters is built when its case
  // runs, not when the table is initialised.
  std::function<std::string()> text;
  std::vector<std::string> message_parts;  // besides the file's name
};

const Hostile kHostile[] = {
    {"deep lists",
     [] { return R"({"objects": )" + times("[", 9900) + times("]", 9900) + "}"; },
     {"broken.json:1:", "objects[0][0]", "nested deeper than 128 levels"}},
    {"deep children",
     [] { return nested_children(5000); },
     {"broken.json:1:", "objects[0].children[0]", "nested deeper than 128 levels"}},
    {"children past their limit",
     [] { return nested_children(40); },
     {"broken.json: C/C/C/C", "children nested deeper than 32 levels"}},
    {"parentheses",
     [] { return repeated_position("{" + times("(", 66000) + "N" + times(")", 66000) + "}"); },
     {"objects[0]", "nested deeper than 32 levels"}},
    {"minus signs",
     [] { return repeated_position("{" + times("-", 66000) + "N}"); },
     {"objects[0]", "nested deeper than 32 levels"}},
    {"endless span",
     [] { return R"({"objects": [{"repeat": "1..2147483647", "name": "L{N}"}]})"; },
     {"objects[0]", "repeat \"1..2147483647\"", "more than 100000 copies"}},
    {"span wider than int",
     [] { return R"({"objects": [{"repeat": "-2147483648..2147483647", "name": "L{N}"}]})"; },
     {"objects[0]", "more than 100000 copies"}},
    {"span past int",
     [] { return R"({"objects": [{"repeat": "1..2147483648", "name": "L{N}"}]})"; },
     {"objects[0]", "is not a span"}},
    {"nested repeats multiply",
     [] {
       // Either span alone gives 1000 copies, far below 100000. Together they ask for 1000000, so
       // a limit applied to one repeat at a time would miss this.
       return R"({"objects": [{"repeat": "1..1000", "as": "A", "name": "A{A}", "children": [
                 {"repeat": "1..1000", "as": "B", "name": "B{B}"}]}]})";
     },
     {"objects[0].children[0]", "more than 100000 copies"}},
    {"copies of a large template",
     [] {
       // 60000 copies pass the limit on copies, but the comment list holds 99 + 1 numbers, so the
       // copies would carry 6000000 numbers, past the 4000000 values allowed.
       return R"({"objects": [{"repeat": "1..60000", "name": "L{N}", "comment": [)" +
              times("0,", 99) + "0]}]}";
     },
     {"objects[0]", "beyond 4000000 values"}},
    {"number past a double",
     [] { return R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})"; },
     {"bad JSON", "1e400"}},
    {"number past a float",
     [] { return R"({"objects": [{"name": "A", "position": [1e300, 0, 0]}]})"; },
     {": A: position", "out of range"}},
    {"whole number past 64 bits",
     [] {
       // This is the largest unsigned 64-bit number. Converted to a signed one it would become -1,
       // which fits 32 bits, so a range check made after such a conversion would let it through.
       return R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": 18446744073709551615}]}]})";
     },
     {": A: Probe.count", "out of 32-bit range"}},
    {"lone dot", [] { return repeated_position("{.}"); }, {": P1: position", "expected a number"}},
    {"two decimal points",
     [] { return repeated_position("{N*1.2.3}"); },
     {"objects[0]", "\"{N*1.2.3}\"", "\"1.2.3\" is not a number"}},
    {"400 digits",
     [] { return repeated_position("{N*" + times("9", 400) + "}"); },
     {"objects[0]", "is not a number"}},
    {"infinite result",
     [] { return repeated_position("{N*" + times("9", 300) + "*" + times("9", 300) + "}"); },
     {"objects[0]", "not a finite number"}},
    {"division by zero",
     [] { return repeated_position("{N/0}"); },
     {"objects[0]", "division by zero"}},
    {"variable that is not a name",
     [] { return R"({"objects": [{"repeat": "1..2", "as": 5, "name": "L{N}"}]})"; },
     {"objects[0]", "\"as\" names the variable"}},
};

class HostileScenes : public ::testing::TestWithParam<Hostile> {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files. Cases
    // within one process reuse the path, which is why TearDown removes it.
    dir_ = fs::temp_directory_path() / ("kerbside-hostile-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "scenes");
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before an engine reads it.
    std::ofstream(dir_ / "scenes/build.json")
        << R"([{"name": "Good", "file": "good.json"}, {"name": "Broken", "file": "broken.json"}])";
    std::ofstream(dir_ / "scenes/good.json")
        << R"({"objects": [{"name": "C", "components": [{"type": "Probe", "label": "good"}]}]})";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(HostileScenes, RefusedNamingFilePlaceAndLimit) {
  const Hostile& c = GetParam();
  std::ofstream(dir_ / "scenes/broken.json") << c.text();
  engine::HeadlessOptions h;
  h.content_dir = dir_.string();
  auto e = engine::make_headless_engine(h);
  // Puts a working scene in play first, so that there is something to stay on when the broken one
  // is refused.
  e->load_scene_now("Good");
  std::string message;
  try {
    e->load_scene_now("Broken");
    FAIL() << c.what << ": loaded without complaint";
  } catch (const engine::SceneError& err) {
    // Kept outside the try block because the log line is compared with it at the end. An exception
    // of another type is not caught here and fails the case.
    message = err.what();
  }
  EXPECT_NE(message.find("broken.json"), std::string::npos) << c.what << ": " << message;
  // The fragments are looked for separately in the whole message, so their order does not matter.
  // The cut to 400 characters affects the failure printout alone.
  for (const std::string& part : c.message_parts)
    EXPECT_NE(message.find(part), std::string::npos)
        << c.what << ": \"" << part << "\" not in: " << message.substr(0, 400);
  // Asked for from inside the game (Home, Next, Replay), the same file is logged
  // and the scene that was running goes on.
  e->load_scene("Broken");
  // Runs a frame after the request, so the checks below see the game as it is once it has moved
  // on.
  e->frame(engine::kHeadlessFrame);
  ASSERT_NE(e->scene(), nullptr);
  EXPECT_EQ(e->scene()->name(), "Good");
  // Compares the full text, so the logged refusal must match the thrown one and be the last line
  // written.
  EXPECT_EQ(e->log().lines().back(), "error: " + message);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileScenes, ::testing::ValuesIn(kHostile),
                         [](const auto& info) {
                           // GoogleTest accepts letters, digits and underscores in these names, so
                           // "deep lists" becomes deep_lists. Two table entries must not end up
                           // with the same name after this.
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(HostileFiles, SpecialFilesAreNotRead) {
  const fs::path dir = fs::temp_directory_path() / ("kerbside-special-" + std::to_string(getpid()));
  // Makes a directory with a scene file's name, and on the way the scenes folder that the next two
  // steps write into.
  fs::create_directories(dir / "scenes/dir.json");
  // Opening a fifo for reading normally blocks until a writer appears, and none ever does here. A
  // loader that opened it before checking its type would hang instead of failing.
  ASSERT_EQ(mkfifo((dir / "scenes/fifo.json").c_str(), 0600), 0);
  std::ofstream(dir / "scenes/build.json")
      << R"([{"name": "Fifo", "file": "fifo.json"}, {"name": "Dir", "file": "dir.json"}])";
  engine::HeadlessOptions h;
  h.content_dir = dir.string();
  auto e = engine::make_headless_engine(h);
  for (const char* name : {"Fifo", "Dir"}) {
    try {
      e->load_scene_now(name);
      // Unlike FAIL, this does not leave the test, so the directory is still tried and the files
      // are still removed.
      ADD_FAILURE() << name << " loaded";
    } catch (const engine::SceneError& err) {
      EXPECT_NE(std::string(err.what()).find("not a regular file"), std::string::npos)
          << err.what();
    }
  }
  fs::remove_all(dir);
}

// A span at the very end of the int range is one copy, not two billion.
TEST(HostileFiles, SpanAtTheEndOfTheRangeIsOneCopy) {
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/content";
  auto e = engine::make_headless_engine(h);
  auto doc = engine::parse_scene_text(
      R"({"objects": [{"repeat": "2147483647..2147483647", "name": "L{N}"}]})", "t.json");
  auto scene = engine::build_scene(*e, doc, "t.json", "T", 0);
  // The copy's name carries the number itself, so finding it shows that N reached 2147483647
  // without wrapping.
  EXPECT_NE(scene->find_path("L2147483647"), nullptr);
}

}  // namespace
