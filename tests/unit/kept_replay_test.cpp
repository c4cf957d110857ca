// The finish panel's Save on the desktop: a drive becomes a file of the player's
// own in the data folder's replays/, never over another file, and a name that is
// not one the game makes, or a folder it cannot use, keeps nothing and says why.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services/device.h"
#include "platform/services/log.h"

namespace {

namespace fs = std::filesystem;

// Saves drives through Device::keep_replay into a throwaway folder and checks the answer against
// what is on disk. Each test points a Device at a TempDir's path with set_files_dir; the results
// are read back with read_all and mode_of. The answer's line is the written file's path when ok is
// true and the reason when it is false.
struct TempDir {
  TempDir() {
    std::string t = (fs::temp_directory_path() / "kerbside-kept-XXXXXX").string();
    // mkdtemp fills in the X's inside t itself, so t is the real folder by the time it is copied;
    // on failure path stays empty, which the tests assert on first.
    path = mkdtemp(t.data()) ? t : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

std::vector<std::uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives 0 when stat fails, so a missing file can match neither 0600 nor 0700.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(KeptReplay, AFileOfThePlayersOwnNeverOverAnother) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  engine::Log log;
  engine::Device device(log);
  device.set_files_dir(dir.path);
  const std::vector<std::uint8_t> a{'K', 'R', 'P', 'L', 1}, b{'K', 'R', 'P', 'L', 2};
  const engine::Device::Kept first = device.keep_replay("parking-7-20270105-044400.krp", a);
  ASSERT_TRUE(first.ok) << first.line;
  EXPECT_EQ(first.line, dir.path + "/replays/parking-7-20270105-044400.krp");
  EXPECT_EQ(read_all(first.line), a);
  EXPECT_EQ(mode_of(dir.path + "/replays"), 0700u);
  EXPECT_EQ(mode_of(first.line), 0600u);
  // The same name again (a second Save within the second): a file beside it.
  const engine::Device::Kept second = device.keep_replay("parking-7-20270105-044400.krp", b);
  ASSERT_TRUE(second.ok) << second.line;
  EXPECT_EQ(second.line, dir.path + "/replays/parking-7-20270105-044400-2.krp");
  // The first file is read again after the second save: a and b differ in their last byte, so an
  // overwrite would show here.
  EXPECT_EQ(read_all(first.line), a);
  EXPECT_EQ(read_all(second.line), b);
}

TEST(KeptReplay, NothingKeptWhereItCannotBe) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  engine::Log log;
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  struct Case {
    const char* what;
    std::string name;
    bool files_dir;
    bool replays_is_file;
    const char* says;
  };
  const Case cases[] = {
      {"a name with a folder in it", "../x.krp", true, false, "cannot keep the drive as"},
      {"a hidden file's name", ".krp", true, false, "cannot keep the drive as"},
      {"an empty name", "", true, false, "cannot keep the drive as"},
      {"no data folder (a store in memory)", "parking-1-x.krp", false, false, "no data folder"},
      {"replays/ is a file", "parking-1-x.krp", true, true, "is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, and an earlier one may have left replays/ behind as a folder or
    // a file.
    fs::remove_all(dir.path + "/replays");
    if (c.replays_is_file) std::ofstream(dir.path + "/replays") << "not a folder";
    engine::Device device(log);
    if (c.files_dir) device.set_files_dir(dir.path);
    const engine::Device::Kept kept = device.keep_replay(c.name, bytes);
    EXPECT_FALSE(kept.ok);
    EXPECT_NE(kept.line.find(c.says), std::string::npos) << kept.line;
    // From inside replays/, "../x.krp" would land here, one folder up.
    EXPECT_FALSE(fs::exists(dir.path + "/x.krp"));
    // A refusal may leave replays/ uncreated or empty; both count as nothing kept.
    if (!c.replays_is_file && fs::exists(dir.path + "/replays")) {
      EXPECT_TRUE(fs::is_empty(dir.path + "/replays"));
    }
  }
}

}  // namespace
