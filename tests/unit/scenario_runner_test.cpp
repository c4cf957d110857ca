// Lines that once passed without checking anything, or ran forever: each is now
// refused with FILE:LINE and what the line should have held.
#include "platform/headless/scenario_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// What one scenario run leaves behind: rc is 0 when every line held and 1 when the file or a line
// was refused.
struct Outcome {
  int rc;
  std::string out;
};

Outcome run_file(const std::string& file) {
  // The capture is closed by GetCapturedStdout before any EXPECT runs, so failure messages reach
  // the real output and the next call can start a capture of its own.
  testing::internal::CaptureStdout();
  engine::ScenarioOptions opt;
  const int rc = engine::run_scenarios({file}, opt);
  return {rc, testing::internal::GetCapturedStdout()};
}

class ScenarioLines : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files.
    dir_ = fs::temp_directory_path() / ("kerbside-lines-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  // Also runs after a failed ASSERT, so no fifo is left to make a later mkfifo fail because the
  // name exists.
  void TearDown() override { fs::remove_all(dir_); }

  // The line as line 4, after the fixture scene has run one frame.
  std::string file_with(const std::string& line) {
    const std::string path = (dir_ / "t.scn").string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // runner reads a complete file. Each call overwrites t.scn, so run one file before making the
    // next.
    std::ofstream(path) << "content " << KERBSIDE_TEST_DIR << "/fixtures/content\n"
                        << "scene First\nframes 1\n"
                        << line << "\n";
    return path;
  }
  fs::path dir_;
};

TEST_F(ScenarioLines, HostileLinesAreRefusedWithTheirLine) {
  struct Case {
    const char* line;
    const char* expected;  // part of the runner's "expected:" text
  };
  // Many values are picked for what a careless conversion makes of them: 4294967297 is 2^32 + 1
  // and becomes 1 in 32 bits, 4294967296 becomes 0, and 18446744073709551615 becomes -1 as a
  // signed 64-bit number. A nan makes every ordered comparison false, so a check like "distance >
  // tolerance" could not fail.
  const Case cases[] = {
      {"expect position Vehicle nan nan nan", "a finite number"},
      {"expect position Vehicle 1 2 3 nan", "a finite number"},
      {"expect position Vehicle 1 2 3 -1", "a tolerance of 0 or more"},
      {"expect near Markers/pos1 Markers/pos2 nan", "a finite number"},
      {"expect heading Vehicle 90 inf", "a finite number"},
      {"expect color Vehicle nan 1 1 1", "a finite number"},
      {"drive nan nan", "a finite number"},
      {"wait nan", "a finite number"},
      {"wait 1e300", "seconds from 0 to 86400"},
      {"wait -3", "seconds from 0 to 86400"},
      {"autopilot 1e300", "seconds from 0 to 86400"},
      {"frames -5", "a count of 0 or more"},
      {"frames 99999999999999999999999", "a whole number within 64 bits"},
      {"frames 9999999999", "at most 5184000 frames"},
      {"frames 12abc", "a whole number"},
      {"scene #4294967297", "a build index"},
      {"scene #-1", "a count of 0 or more"},
      {"set timescale 1e300", "a time scale a float holds"},
      {"set pref Music 18446744073709551615", "a whole number within 64 bits"},
      {"set pref Music 4294967296", "a 32-bit value"},
      {"set static Probe.presses 18446744073709551615", "a int value"},
      {"expect static Probe.presses 0x1", "Probe.presses = 0x1"},
      {"expect inactive @Probe#4294967297", "@Probe#4294967297"},
      {"expect inactive @Probe#1.buddy", "a reference that is not set"},
      {"click \"UI/Panel/PressButton", "balanced quotes"},
      {"expect frobnicate 1", "one of:"},
      {"expect position Vehicle 1 2", "expected: expect position REF X Y Z [TOL]"},
      {"expect position Vehicle as-loaded 1 2", "expected: expect position REF as-loaded [TOL]"},
      {"expect color Vehicle 1 0 0", "expected: expect color REF R G B A | unchanged"},
  };
  for (const Case& c : cases) {
    const std::string file = file_with(c.line);
    const Outcome r = run_file(file);
    EXPECT_EQ(r.rc, 1) << c.line << "\n" << r.out;
    // Three lines come before the tested one, hence the 4; the line must be echoed exactly as
    // written.
    EXPECT_NE(r.out.find(file + ":4: " + c.line), std::string::npos) << c.line << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.line << "\n" << r.out;
  }
  // The same harness passes a line that holds.
  EXPECT_EQ(run_file(file_with("expect position Vehicle 1 2 3 0.01")).rc, 0);
}

TEST_F(ScenarioLines, OnlyRegularFilesAreRead) {
  const std::string fifo = (dir_ / "fifo.scn").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a fifo that has no writer blocks, and /dev/zero never ends, so the kind of file must
  // be settled before reading: a runner that read first would hang here, not fail.
  for (const std::string& file : {dir_.string(), fifo, std::string("/dev/zero")}) {
    const Outcome r = run_file(file);
    EXPECT_EQ(r.rc, 1) << file;
    EXPECT_NE(r.out.find(file + ": cannot read the scenario file: not a regular file"),
              std::string::npos)
        << r.out;
  }
}

}  // namespace
