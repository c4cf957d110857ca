// Stored settings: the in-memory table, and the SQLite store that keeps it between runs.
#include "platform/services/settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

namespace {

namespace fs = std::filesystem;
using engine::Settings;
using engine::SettingsError;
using Rows = std::vector<std::pair<std::string, std::int32_t>>;

// Hands out fixed rows and fails every write, to see what Settings does when the disk says no.
class FailingBacking final : public engine::SettingsBacking {
 public:
  explicit FailingBacking(Rows rows) : rows_(std::move(rows)) {}
  Rows load_all() override { return rows_; }
  void write(const std::string&, std::int32_t) override { throw SettingsError("disk full"); }
  void write_record(const engine::StoredRecord&) override { throw SettingsError("disk full"); }

 private:
  Rows rows_;
};

// Every call makes a backing of its own, so a key set in one test cannot show up in another.
Settings in_memory() {
  return Settings(std::make_unique<engine::MemoryBacking>());
}

TEST(Settings, AbsentKeysReadZeroAndAreNotPresent) {
  Settings s = in_memory();
  // A key that was not written reads 0, so get() alone cannot tell an absent key from a stored 0;
  // has() is what tells them apart.
  EXPECT_EQ(s.get("Music"), 0);
  EXPECT_FALSE(s.has("Music"));
  // Resolving or reading a key is not writing it.
  const Settings::Key k = s.resolve("Music");
  // A key may be resolved before it has a value. Code can therefore look up its keys once at the
  // start without making them count as stored.
  EXPECT_EQ(s.get(k), 0);
  EXPECT_FALSE(s.has("Music"));
}

TEST(Settings, KeysAreCaseSensitive) {
  Settings s = in_memory();
  s.set("Music", 1);
  EXPECT_EQ(s.get("Music"), 1);
  EXPECT_TRUE(s.has("Music"));
  // Both spellings go through has() and get() before "music" is written, so a lookup that folded
  // case would already show here. Afterwards the two hold 1 and 7 side by side.
  EXPECT_FALSE(s.has("music"));
  EXPECT_EQ(s.get("music"), 0);
  s.set("music", 7);
  EXPECT_EQ(s.get("Music"), 1);
  EXPECT_EQ(s.get("music"), 7);
}

TEST(Settings, ResolvedKeysAreStableAndSeeLaterWrites) {
  Settings s = in_memory();
  const Settings::Key k = s.resolve("level3");
  EXPECT_EQ(s.resolve("level3"), k);
  EXPECT_NE(s.resolve("level4"), k);
  s.set("level3", 1);
  EXPECT_EQ(s.get(k), 1);
  // Many more keys afterwards (the table grows) must not move what k points at.
  for (int i = 0; i < 200; ++i) s.set("other" + std::to_string(i), i);
  // The key must still stand for the same entry after 200 insertions. A write through it shows up
  // under the name, just as the write by name above showed up through the key.
  EXPECT_EQ(s.resolve("level3"), k);
  s.set(k, 2);
  EXPECT_EQ(s.get("level3"), 2);
  EXPECT_EQ(s.get(k), 2);
  EXPECT_EQ(s.get("other199"), 199);
}

// Fails writes while `full` is set, like a disk that fills up and is cleared again.
class FillingBacking final : public engine::SettingsBacking {
 public:
  // Looked at on each write, so a test can fill and clear the disk in mid-run through the
  // reference it keeps to this backing.
  bool full = false;
  Rows written;
  // Gets a copy of each accepted settings write. `written` is destroyed along with the backing, so
  // writes made while the Settings is closing can only be seen in a table that lives elsewhere.
  Rows* copy_to = nullptr;  // outlives this backing
  // Music starts out stored as 1, so a test that sets it to 0 on a full disk can tell the held
  // value from the loaded one.
  Rows load_all() override { return {{"Music", 1}}; }
  void write(const std::string& key, std::int32_t value) override {
    // Throws before anything is appended, so `written` holds just the accepted writes, in the
    // order they arrived.
    if (full) throw SettingsError("disk full");
    written.emplace_back(key, value);
    if (copy_to) copy_to->emplace_back(key, value);
  }
  void write_record(const engine::StoredRecord& r) override {
    if (full) throw SettingsError("disk full");
    records.push_back(r);
  }
  std::vector<engine::StoredRecord> records;
};

TEST(Settings, FailedWriteKeepsTheValueTellsOnceAndRetries) {
  auto owned = std::make_unique<FillingBacking>();
  // Taken before the pointer is moved. The move hands over ownership but leaves the object where
  // it is, so the reference stays good for as long as `s` lives.
  FillingBacking& disk = *owned;
  Settings s(std::move(owned));
  std::vector<std::pair<std::string, bool>> told;
  // The flag is true for the line that announces trouble and false for the one that says it is
  // over.
  s.set_reporter([&](const std::string& line, bool trouble) { told.emplace_back(line, trouble); });

  disk.full = true;
  s.set("level3", 1);
  s.set("Music", 0);
  // A second refused write to a held key replaces its value and keeps its place in the queue.
  // After these three calls the queue is level3=2, Music=0, not three entries.
  s.set("level3", 2);
  // The game plays on with what it wrote; nothing claims it is kept.
  EXPECT_EQ(s.get("level3"), 2);
  EXPECT_EQ(s.get("Music"), 0);
  EXPECT_FALSE(s.saved("level3"));
  EXPECT_FALSE(s.saved("Music"));
  EXPECT_EQ(s.save_problem(), "disk full");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].second);
  EXPECT_NE(told[0].first.find("disk full"), std::string::npos) << told[0].first;

  // The next write takes the held ones along, oldest first, each once.
  disk.full = false;
  // This write joins the queue behind the two held ones. The disk therefore sees level3, Music,
  // level4, and the outdated level3=1 does not reach it.
  s.set("level4", 1);
  EXPECT_EQ(disk.written, (Rows{{"level3", 2}, {"Music", 0}, {"level4", 1}}));
  EXPECT_TRUE(s.saved("level3") && s.saved("Music") && s.saved("level4"));
  EXPECT_EQ(s.save_problem(), "");
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], std::make_pair(std::string("progress saved again"), false));
}

TEST(Settings, HeldValuesGetALastTryWhenTheSettingsClose) {
  Rows on_disk;
  {
    auto owned = std::make_unique<FillingBacking>();
    FillingBacking& disk = *owned;
    Settings s(std::move(owned));
    disk.full = true;
    s.set("level9", 1);
    // The disk has room again, but no further write follows to take the held value along. That
    // leaves the destructor of Settings as the one chance to store it.
    disk.full = false;
    EXPECT_TRUE(disk.written.empty());
    // Hooked up after the check that nothing was written, so whatever lands in on_disk was written
    // by the closing itself.
    disk.copy_to = &on_disk;
  }
  EXPECT_EQ(on_disk, (Rows{{"level9", 1}}));
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string
// instead of an error, so comparing with non-empty content also proves that the file exists.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces earlier content. The stream is flushed and closed on return, so the file is complete
// before a store is opened on it.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Builds a database file with `sql` run in it and returns its bytes.
std::string database_bytes(const std::string& scratch, const char* sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Closed before the file is read, so that SQLite has finished with it and the bytes are those of
  // a whole database at rest.
  sqlite3_close(db);
  std::string bytes = read_bytes(scratch);
  // Tests call this repeatedly with the same scratch path. If the file stayed, the next CREATE
  // TABLE would fail because the table already exists.
  fs::remove(scratch);
  return bytes;
}

// Opens the strict way: a folder that cannot be used throws SettingsError. `moved` receives the
// new path of a damaged file that was put aside, or an empty string when nothing had to be moved.
std::unique_ptr<Settings> open_store(const std::string& dir, std::string* moved = nullptr) {
  return std::make_unique<Settings>(engine::open_sqlite_settings(dir, moved));
}

// Runs `body` in a child process and returns its exit status (or -1 if it did not exit).
// The child leaves with _exit, so nothing of this process's teardown runs twice.
int in_child(const std::function<int()>& body) {
  // The body has to report through its return value. An expectation that fails inside the child is
  // recorded in the child's copy of gtest and does not fail the parent's test.
  const pid_t pid = fork();
  if (pid == 0) {
    // Stays 99 when the body throws. The exception must not get out of here, or the child would
    // unwind into gtest and carry on running tests as a second process.
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  // The fork failure is tested first because waitpid(-1) would wait for any child at all. A child
  // ended by a signal also gives -1, which no exit status (0 to 255) can be mistaken for.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool running_as_root() {
  return geteuid() == 0;
}

class SqliteSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the unique name over the
    // X's.
    char tmpl[] = "/tmp/kerbside-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Named but not created: the store makes its own folder, and tests that need one in a
    // particular state create it themselves first.
    dir_ = root_ + "/data";
  }
  void TearDown() override {
    // Give back write access taken away by a test so everything can be removed.
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, ec);
    // Each folder gets its rights back in the loop body, before increment() steps into it;
    // otherwise a folder without access could not be listed or emptied. The error_code overloads
    // keep a failed cleanup from throwing.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  std::string root_;
  std::string dir_;
};

TEST_F(SqliteSettings, ValuesSurviveReopening) {
  // Values and keys that a round trip could spoil: two keys that differ only in case, a stored 0,
  // both ends of the 32-bit range, the empty key and a key with bytes outside ASCII.
  const Rows values = {
      {"Music", 1},       {"music", -1},  {"Number", 0}, {"min", INT32_MIN},
      {"max", INT32_MAX}, {"level50", 1}, {"", 5},       {"b\xc3\xa9k\xc3\xa9", -123456789}};
  {
    auto s = open_store(dir_);
    for (const auto& [key, value] : values) s->set(key, value);
    s->set("Control", 1);
    s->set("Control", 0);  // an update, not a second row
  }
  // Filled beforehand so that the check for an empty string proves the opening cleared it, and did
  // not merely leave it alone.
  std::string moved = "stale";
  auto s = open_store(dir_, &moved);
  EXPECT_EQ(moved, "");
  for (const auto& [key, value] : values) {
    EXPECT_TRUE(s->has(key)) << key;
    EXPECT_EQ(s->get(key), value) << key;
  }
  EXPECT_EQ(s->get("Control"), 0);
  EXPECT_FALSE(s->has("MUSIC"));
  EXPECT_FALSE(s->has("level49"));
}

TEST_F(SqliteSettings, ValuesWrittenByAnExitedProcessAreRead) {
  // The child never closes the store: a write must be on disk when set() returns.
  const int status = in_child([&] {
    auto s = open_store(dir_);
    s->set("level7", 1);
    s->set("Number", -3);
    return 0;
  });
  ASSERT_EQ(status, 0);
  auto s = open_store(dir_);
  EXPECT_EQ(s->get("level7"), 1);
  EXPECT_EQ(s->get("Number"), -3);
}

TEST_F(SqliteSettings, CreatesMissingFoldersPrivately) {
  const std::string deep = root_ + "/a/b/c";
  // The store is a temporary that closes at the end of this statement, so the folders are looked
  // at after it has finished with them.
  open_store(deep)->set("Music", 1);
  for (const std::string& d : {root_ + "/a", root_ + "/a/b", deep}) {
    struct stat st;
    ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
    // The mask takes in the set-id and sticky bits as well, so 0700 means full rights for the
    // owner and nothing else. The parents made on the way are held to this too, not just the last
    // folder.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << d;
  }
  EXPECT_TRUE(fs::is_regular_file(deep + "/settings.db"));
}

TEST_F(SqliteSettings, SecondOpenWhileInUseIsRefused) {
  const std::string in_use = "Kerbside settings at " + dir_ +
                             " are in use by another running Kerbside; close it and try again";
  {
    auto first = open_store(dir_);
    first->set("Music", 1);

    // In this process (a second engine by mistake) ...
    try {
      // Checked apart from the other process below because POSIX record locks do not conflict
      // within one process; such a lock alone would let this second open through.
      engine::open_sqlite_settings(dir_);
      ADD_FAILURE() << "second open in the same process succeeded";
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), in_use);
    }

    // ... and from another process, which is what a second game would be.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child's text comes back through a pipe, since its memory is not shared. in_child waits
    // for the child to exit before anything is read, so the message has to fit the pipe's buffer;
    // this one is far shorter.
    const int status = in_child([&] {
      close(fds[0]);
      std::string message = "opened";
      try {
        engine::open_sqlite_settings(dir_);
      } catch (const SettingsError& e) {
        message = e.what();
      }
      // Status 0 says that the whole message was sent, not that the open was refused. If the open
      // succeeds, the text stays "opened" and the comparison in the parent fails.
      return write(fds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size())
                 ? 0
                 : 1;
    });
    // With this copy of the write end closed, read() meets the end of the pipe when the child sent
    // nothing. If it stayed open, the read would wait forever.
    close(fds[1]);
    char buf[512];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), in_use);
  }
  // Closed: the next game gets in, and sees what the first one wrote.
  EXPECT_EQ(open_store(dir_)->get("Music"), 1);
}

struct BadPlace {
  const char* name;
  bool root_can_write;  // root ignores permission bits, so those cases say nothing as root
  // Run inside the test and not when the cases are listed, because the temporary root does not
  // exist until SetUp has made it.
  std::function<std::string(const std::string& root)> make;  // returns the data folder
  // Text that the error message must contain in addition to the folder's path.
  const char* reason;
};
// gtest picks this up by argument lookup when it prints a case. Without it the output would be a
// dump of the struct's bytes.
void PrintTo(const BadPlace& c, std::ostream* os) {
  *os << c.name;
}

class UnusablePlaces : public SqliteSettings, public ::testing::WithParamInterface<BadPlace> {};

TEST_P(UnusablePlaces, RefusedNamingThePathAndTheReason) {
  const BadPlace& c = GetParam();
  if (c.root_can_write && running_as_root()) GTEST_SKIP() << "root ignores permissions";
  const std::string dir = c.make(root_);
  // Caught by hand and not with EXPECT_THROW, because the message itself is under test: it has to
  // name the folder asked for as well as the reason.
  try {
    engine::open_sqlite_settings(dir);
    FAIL() << c.name << ": opened";
  } catch (const SettingsError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find(dir), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
  }
}

// Returns the path so that a case can build on it: make_file(r + "/data") + "/sub" is a path that
// leads through a plain file.
std::string make_file(const std::string& path) {
  write_bytes(path, "x");
  return path;
}

// create_directory does nothing when the folder is already there, so this also takes rights away
// from a folder in which a store was made before.
std::string make_dir(const std::string& path, fs::perms perms) {
  fs::create_directory(path);
  fs::permissions(path, perms);
  return path;
}

// The last argument names each test after its case, so the names have to differ and use only
// characters that gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(
    SqliteSettings, UnusablePlaces,
    ::testing::Values(
        BadPlace{"FolderIsAFile", false,
                 [](const std::string& r) { return make_file(r + "/data"); }, "Not a directory"},
        BadPlace{"ParentIsAFile", false,
                 [](const std::string& r) { return make_file(r + "/data") + "/sub"; },
                 "Not a directory"},
        BadPlace{"ReadOnlyFolder", true,
                 [](const std::string& r) {
                   // Read and execute without write: the folder can be listed and entered, but no
                   // file can be created in it.
                   return make_dir(r + "/data", fs::perms::owner_read | fs::perms::owner_exec);
                 },
                 "Permission denied"},
        BadPlace{"ReadOnlyFolderWithAStore", true,
                 [](const std::string& r) {
                   // The result is dropped, so the store is closed again by the end of this
                   // statement. Its files are in place before the folder loses its write
                   // permission.
                   engine::open_sqlite_settings(r + "/data");
                   return make_dir(r + "/data", fs::perms::owner_read | fs::perms::owner_exec);
                 },
                 "Permission denied"},
        BadPlace{"StoreIsAFifo", false,
                 [](const std::string& r) {
                   fs::create_directory(r + "/data");
                   // Opening a FIFO for reading normally waits until a writer turns up. A store
                   // that simply opened this path could hang the test instead of reporting the
                   // wrong file type.
                   mkfifo((r + "/data/settings.db").c_str(), 0600);
                   return r + "/data";
                 },
                 "settings.db: not a regular file"},
        BadPlace{"LockIsAFifo", false,
                 [](const std::string& r) {
                   fs::create_directory(r + "/data");
                   mkfifo((r + "/data/settings.lock").c_str(), 0600);
                   return r + "/data";
                 },
                 "settings.lock is not a regular file"},
        BadPlace{"MissingUnderReadOnly", true,
                 [](const std::string& r) {
                   // Here the data folder itself is missing, and the read-only parent keeps it
                   // from being created.
                   return make_dir(r + "/ro", fs::perms::owner_read | fs::perms::owner_exec) +
                          "/data";
                 },
                 "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// A data folder that refuses writes when the game starts: the game still starts,
// with what the store holds if it can be read, says so once, and writes everything
// held as soon as the folder takes writes again. Read-only by its permission bits
// (not for root: CTest runs these as an unprivileged user then), on a read-only
// mount, and on a full disk (small tmpfs mounts, where this user may mount).
struct RefusingPlace {
  const char* name;
  bool by_permissions;  // else by a mount, which only root may make
  bool has_store;       // a store with a value written before the folder refused
};
void PrintTo(const RefusingPlace& c, std::ostream* os) {
  *os << c.name;
}

class RefusingAtStart : public SqliteSettings, public ::testing::WithParamInterface<RefusingPlace> {
 protected:
  void TearDown() override {
    // Has to come before the base class clears the tree, since a mount point cannot be removed
    // while something is mounted on it. MNT_DETACH takes the mount out of the tree even if a file
    // on it is still open.
    if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
    SqliteSettings::TearDown();
  }
  // Makes the folder refuse writes; false (and the test skipped) where it cannot.
  bool refuse(const RefusingPlace& c) {
    if (!c.by_permissions) {
      mount_ = root_ + "/mnt";
      fs::create_directory(mount_);
      // The store needs room for its files, hence 4m. The full-disk case gets just 256k so that
      // filling it is quick.
      const char* size = c.has_store ? "size=4m" : "size=256k";
      // Fails for a user who may not mount. The false return turns into a skipped test, not a
      // failed one.
      if (mount("tmpfs", mount_.c_str(), "tmpfs", 0, size) != 0) return false;
      mounted_ = true;
      dir_ = mount_ + "/data";
    }
    if (c.has_store) {
      // The store is written while the folder still takes writes, and it closes at the end of this
      // block. That order matters: the kernel refuses to make a mount read-only while a file on it
      // is open for writing.
      auto s = open_store(dir_);
      s->set("Music", 1);
      s->records().set_integer("stars", "4", 2);
    }
    if (c.by_permissions) {
      // Needed for the case without a store, where nothing has made the folder yet; with a store
      // it changes nothing.
      fs::create_directories(dir_);
      fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    } else if (c.has_store) {
      if (mount("tmpfs", mount_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return false;
    } else {
      // Made while there is still space, so that it is the store's files that find no room and not
      // the folder.
      fs::create_directory(dir_);
      std::ofstream fill(mount_ + "/filler", std::ios::binary);
      const std::string block(4096, 'x');
      // Writes until the stream reports failure. 256k holds 64 blocks of 4096 bytes, so this ends
      // after about that many rounds.
      while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    }
    return true;
  }
  // Undoes whichever refusal was set up: permission bits back, remount without the read-only flag,
  // or the filler deleted. The Settings under test stays open throughout, as it would in a running
  // game.
  void take_writes_again(const RefusingPlace& c) {
    if (c.by_permissions)
      fs::permissions(dir_, fs::perms::owner_all);
    else if (c.has_store)
      ASSERT_EQ(mount("tmpfs", mount_.c_str(), "tmpfs", MS_REMOUNT, nullptr), 0);
    else
      fs::remove(mount_ + "/filler");
  }
  std::string mount_;
  // Set once the first mount has succeeded. If the later remount fails, the test is skipped but
  // TearDown still unmounts.
  bool mounted_ = false;
};

TEST_P(RefusingAtStart, PlaysOnInMemoryTellsOnceAndKeepsTrying) {
  const RefusingPlace& c = GetParam();
  if (c.by_permissions && running_as_root()) GTEST_SKIP() << "root ignores permissions";
  if (!refuse(c)) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::vector<std::string> told;
  // Unlike open_sqlite_settings, this opening does not throw when the folder refuses writes; it
  // hands back something the game can run on.
  auto s = std::make_unique<Settings>(engine::open_settings_store(dir_));
  s->set_reporter([&](const std::string& line, bool) { told.push_back(line); });
  // The trouble arose at opening, before there was a reporter. It is kept and told as soon as one
  // is set, with no write needed to bring it out.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("progress not saved: ", 0), 0u) << told[0];
  EXPECT_NE(told[0].find(dir_), std::string::npos) << told[0];
  EXPECT_EQ(s->get("Music"), c.has_store ? 1 : 0) << "what the store held is read";
  EXPECT_EQ(s->records().integer_or("stars", "4", 0), c.has_store ? 2 : 0);
  s->set("level1", 1);
  s->set("stars1", 3);
  s->records().set_integer("stars", "1", 3);
  // Both kinds of value read back from memory while saved() says no, so a caller can tell "known
  // to the game" from "on disk".
  EXPECT_FALSE(s->saved("level1"));
  EXPECT_FALSE(s->records().saved("stars", "1"));
  EXPECT_EQ(s->get("stars1"), 3);
  EXPECT_EQ(told.size(), 1u) << "told once, not at every refused write";
  take_writes_again(c);
  // One accepted write is enough to bring along the two settings and the record held so far. Where
  // there was no store at the start, it also has to come into being now.
  s->set("level2", 1);
  EXPECT_TRUE(s->saved("level1"));
  EXPECT_TRUE(s->saved("stars1"));
  EXPECT_TRUE(s->saved("level2"));
  EXPECT_TRUE(s->records().saved("stars", "1"));
  EXPECT_EQ(told.back(), "progress saved again");
  // Closed before the folder is opened again; while it is open, a second store on the same folder
  // is refused.
  s.reset();
  auto again = open_store(dir_);
  EXPECT_EQ(again->get("stars1"), 3);
  EXPECT_EQ(again->records().integer_or("stars", "1", 0), 3);
  EXPECT_EQ(again->get("Music"), c.has_store ? 1 : 0);
}

// The four cases cover both ways of refusing writes, each with and without a store made
// beforehand.
INSTANTIATE_TEST_SUITE_P(SqliteSettings, RefusingAtStart,
                         ::testing::Values(RefusingPlace{"ReadOnlyFolder", true, true},
                                           RefusingPlace{"ReadOnlyFolderWithoutAStore", true,
                                                         false},
                                           RefusingPlace{"ReadOnlyMount", false, true},
                                           RefusingPlace{"FullDisk", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another game in the folder is no refusing disk: the second start still stops.
TEST_F(SqliteSettings, AFolderInUseStillStopsTheSecondGame) {
  // Kept in a variable so that the store stays open while the second opening is tried; a temporary
  // would have closed by then.
  auto first = open_store(dir_);
  EXPECT_THROW(engine::open_settings_store(dir_), SettingsError);
}

// A table shape the store accepts as its own. It ends in a semicolon so that tests can append
// further statements to it.
constexpr const char* kGoodTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";

// A real refusal from the disk, even for root: a file size limit makes every write
// that would grow a file fail with EFBIG, as a full disk does.
TEST_F(SqliteSettings, FailedWriteIsHeldAndWrittenWithTheNextOne) {
  open_store(dir_)->set("Music", 1);
  const int status = in_child([&] {
    auto s = open_store(dir_);
    // By default SIGXFSZ ends the process. With the signal ignored, the write fails with an error
    // that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers just the soft limit. The hard limit stays as it was, because a process without
    // privileges could not raise it again afterwards.
    const rlimit full{0, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    s->set("level1", 1);  // the journal cannot be written
    // The statuses 1 and 2 tell the parent which half went wrong: holding the refused value, or
    // writing it once there was room.
    if (s->saved("level1") || s->get("level1") != 1 || s->save_problem().empty()) return 1;
    setrlimit(RLIMIT_FSIZE, &limit);
    s->set("level2", 1);
    if (!s->saved("level1") || !s->saved("level2")) return 2;
    _exit(0);  // no closing retry: what is on disk now is what set() wrote
  });
  ASSERT_EQ(status, 0);
  auto s = open_store(dir_);
  EXPECT_EQ(s->get("Music"), 1);
  EXPECT_EQ(s->get("level1"), 1);
  EXPECT_EQ(s->get("level2"), 1);
}

// A value SQLite kept that the game cannot hold costs only that row.
TEST_F(SqliteSettings, OneBadRowIsSetAsideAndTheOthersKept) {
  struct Row {
    const char* name;
    const char* value_sql;
    std::string stored;  // the row's bytes in settings_set_aside
  };
  // 2147483648 is one more than INT32_MAX, the smallest value that no longer fits. It is expected
  // back as text because SQLite converts an integer that is read as a blob. The last string is
  // given its length, since it would otherwise end at its leading zero byte.
  const Row cases[] = {{"wider than 32 bits", "2147483648", "2147483648"},
                       {"not a number", "'loud'", "loud"},
                       {"a blob", "x'00ff'", std::string("\0\xff", 2)}};
  for (const Row& c : cases) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    // The bad row stands between two good ones, so a loader that stopped at the first bad row
    // would lose level2.
    write_bytes(dir_ + "/settings.db",
                database_bytes(root_ + "/scratch.db", (std::string(kGoodTable) +
                                                       "INSERT INTO settings VALUES('level1', 1);"
                                                       "INSERT INTO settings VALUES('Music', " +
                                                       c.value_sql +
                                                       ");"
                                                       "INSERT INTO settings VALUES('level2', 1);")
                                                          .c_str()));
    std::vector<std::string> notes;
    {
      std::string moved = "stale";
      auto s = open_store(dir_, &moved);
      s->set_reporter([&](const std::string& line, bool) { notes.push_back(line); });
      // One bad row does not make the file a damaged one: it stays in place and no path is
      // reported.
      EXPECT_EQ(moved, "") << c.name;
      EXPECT_EQ(s->get("level1"), 1) << c.name;
      EXPECT_EQ(s->get("level2"), 1) << c.name;
      EXPECT_FALSE(s->has("Music")) << c.name;
      // Writes the key again so that the set-aside row and a fresh one exist together; the
      // reopening further down must find the new value.
      s->set("Music", 1);
    }
    // Counted after the store has closed, so a second message from the write or from closing would
    // be noticed as well.
    ASSERT_EQ(notes.size(), 1u) << c.name;
    EXPECT_NE(notes[0].find("'Music'"), std::string::npos) << notes[0];
    // The row's bytes are kept beside, and the next start has nothing to say.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ + "/settings.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM settings_set_aside", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), "Music");
    // The blob is asked for before its length, as this call may convert the value and the length
    // must be that of the converted form. The bytes are copied with their length, because the
    // pointer ends with the statement and a zero byte must not cut them short.
    const auto* raw = static_cast<const char*>(sqlite3_column_blob(st, 1));
    std::string stored(raw, static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
    EXPECT_EQ(stored, c.stored) << c.name;
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::vector<std::string> again;
    auto s = open_store(dir_);
    s->set_reporter([&](const std::string& line, bool) { again.push_back(line); });
    // gtest builds the message only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(again.empty()) << again.front();
    EXPECT_EQ(s->get("Music"), 1);
  }
}

struct Damage {
  const char* name;
  // Builds the content of the damaged file. It is given a scratch path outside the data folder for
  // cases that start from a real database.
  std::function<std::string(const std::string& scratch)> bytes;
};
void PrintTo(const Damage& c, std::ostream* os) {
  *os << c.name;
}

class DamagedFiles : public SqliteSettings, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFiles, KeptAsideUntouchedAndAFreshStoreStarts) {
  fs::create_directory(dir_);
  const std::string original = GetParam().bytes(root_ + "/scratch.db");
  // SQLite takes an empty file for a new database, so a case that produced no bytes would not test
  // damage at all.
  ASSERT_FALSE(original.empty());
  write_bytes(dir_ + "/settings.db", original);

  std::string moved;
  {
    auto s = open_store(dir_, &moved);
    // Nothing is salvaged: even where the damaged bytes contain these names, the new store starts
    // without them.
    EXPECT_FALSE(s->has("Music"));
    EXPECT_FALSE(s->has("level1"));
    s->set("Music", 1);
  }
  ASSERT_EQ(moved.rfind(dir_ + "/settings.db.damaged-", 0), 0u) << moved;
  // Compared byte for byte, so trying to open the file must not have changed it.
  EXPECT_EQ(read_bytes(moved), original);

  std::string moved_again = "stale";
  auto s = open_store(dir_, &moved_again);
  EXPECT_EQ(moved_again, "");
  EXPECT_EQ(s->get("Music"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    SqliteSettings, DamagedFiles,
    ::testing::Values(Damage{"TextNotADatabase",
                             [](const std::string&) { return std::string("Music=1\nlevel1=1\n"); }},
                      Damage{"CutShort",
                             [](const std::string& scratch) {
                               // 2000 rows spread over many pages, so half of the file still
                               // begins like a proper database but lacks pages it refers to. The
                               // single transaction saves a separate commit for each row.
                               std::string sql = std::string("BEGIN;") + kGoodTable;
                               for (int i = 0; i < 2000; ++i)
                                 sql += "INSERT INTO settings VALUES('level" + std::to_string(i) +
                                        "', 1);";
                               sql += "COMMIT;";
                               const std::string bytes = database_bytes(scratch, sql.c_str());
                               return bytes.substr(0, bytes.size() / 2);
                             }},
                      Damage{"TableOfAnotherShape",
                             [](const std::string& scratch) {
                               // SQLite opens this without complaint; what is wrong is the
                               // columns. The store therefore has to check the shape of the table
                               // and cannot rely on SQLite reporting an error.
                               return database_bytes(
                                   scratch,
                                   "CREATE TABLE settings(key TEXT, value TEXT, extra BLOB);"
                                   "INSERT INTO settings VALUES('Music', 'on', NULL);");
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes the local time as eight digits, a dash and six digits. It has to match the suffix the
// store puts after "damaged-", or the decoys made from it would not be in the way.
std::string stamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

TEST_F(SqliteSettings, DamagedFilesNeverOverwriteEarlierOnes) {
  fs::create_directory(dir_);
  // Files already holding the names this second (and the next, should the clock tick)
  // would get, so the clash is certain.
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> decoys;
  // Makes three decoys, for now and the two seconds after it. Each contains its own path, so a
  // file that was swapped or overwritten shows up in the comparison at the end.
  for (std::time_t t = now; t <= now + 2; ++t) {
    decoys.push_back(dir_ + "/settings.db.damaged-" + stamp(t));
    write_bytes(decoys.back(), "decoy " + decoys.back());
  }

  std::vector<std::string> kept;
  for (const char* garbage : {"first garbage", "second garbage"}) {
    write_bytes(dir_ + "/settings.db", garbage);
    // The database and its companions get different content, so the checks can tell which file
    // ended up under which name.
    for (const char* sidecar : {"-wal", "-journal"})
      write_bytes(dir_ + "/settings.db" + sidecar, garbage + std::string(sidecar));
    std::string moved;
    open_store(dir_, &moved)->set("Music", 1);
    ASSERT_FALSE(moved.empty());
    for (const std::string& earlier : kept) EXPECT_NE(moved, earlier);
    for (const std::string& decoy : decoys) EXPECT_NE(moved, decoy);
    EXPECT_EQ(read_bytes(moved), garbage);
    // The log and journal went with their file, under the same new name.
    for (const char* sidecar : {"-wal", "-journal"}) {
      // SQLite finds these companions by the database's name. Left behind, they would be taken as
      // belonging to the new store of the same name.
      EXPECT_EQ(read_bytes(moved + sidecar), garbage + std::string(sidecar));
      EXPECT_FALSE(fs::exists(dir_ + "/settings.db" + sidecar));
    }
    kept.push_back(moved);
  }
  for (const std::string& decoy : decoys) EXPECT_EQ(read_bytes(decoy), "decoy " + decoy);
  // Looked at again after the second round, which must not have replaced what the first one kept.
  EXPECT_EQ(read_bytes(kept[0]), "first garbage");
  EXPECT_EQ(read_bytes(kept[0] + "-journal"), "first garbage-journal");
}

// ---- the game's own records -----------------------------------------------------------

using engine::Bytes;
using engine::Records;

TEST(Records, IntegersAndBlobsUnderNamesInNamespaces) {
  Settings s = in_memory();
  Records& r = s.records();
  EXPECT_FALSE(r.has("stars", "12"));
  // integer() reports a missing record as nullopt, so unlike with settings a stored 0 can be told
  // from nothing; integer_or() puts the caller's own value in its place.
  EXPECT_EQ(r.integer("stars", "12"), std::nullopt);
  EXPECT_EQ(r.integer_or("stars", "12", -1), -1);
  r.set_integer("stars", "12", 3);
  r.set_integer("stars", "2", 1);
  r.set_integer("options", "music_volume", 80);
  const Bytes drive = {0, 1, 2, 255};
  r.set_blob("replays", "12", drive);
  EXPECT_EQ(r.integer("stars", "12"), 3);
  EXPECT_EQ(r.blob("stars", "12"), nullptr) << "an integer is no blob";
  EXPECT_EQ(r.integer("replays", "12"), std::nullopt) << "a blob is no integer";
  ASSERT_NE(r.blob("replays", "12"), nullptr);
  EXPECT_EQ(*r.blob("replays", "12"), drive);
  // Names are ordered as text, so "12" comes before "2". Code that wants them in numeric order has
  // to sort them itself.
  EXPECT_EQ(r.names("stars"), (std::vector<std::string>{"12", "2"}));
  EXPECT_TRUE(r.names("star").empty()) << "a namespace is not a prefix";
  // Apart from the settings: no key, and a settings key is no record.
  EXPECT_FALSE(s.has("stars12"));
  s.set("stars12", 1);
  EXPECT_EQ(r.integer("stars", "12"), 3);
  // Resolved once, a slot sees later writes, including the first one.
  const Records::Slot slot = r.resolve("options", "camera");
  // A slot can be resolved for a record that does not exist yet. It gives the fallback 7 until the
  // first write, and then the stored 2 without being resolved again.
  EXPECT_EQ(r.integer_or(slot, 7), 7);
  r.set_integer("options", "camera", 2);
  EXPECT_EQ(r.integer_or(slot, 7), 2);
}

TEST(Records, BadNamesAndOversizedBlobsAreRefused) {
  Settings s = in_memory();
  Records& r = s.records();
  const std::string long_name(Records::kMaxName + 1, 'x');
  // A namespace may not contain a slash because split() uses it to part "stars/12" into namespace
  // and name. Both parts must be non-empty, and a name one character over the limit is refused in
  // either place.
  for (const auto& [ns, name] : std::vector<std::pair<std::string, std::string>>{
           {"", "1"}, {"stars", ""}, {"st/ars", "1"}, {long_name, "1"}, {"stars", long_name}})
    EXPECT_THROW(r.set_integer(ns, name, 1), std::invalid_argument) << ns << " " << name;
  // The limit itself is still allowed and one byte more is not. The refused blob leaves no record
  // behind, not even an empty one.
  EXPECT_NO_THROW(r.set_blob("replays", "1", Bytes(Records::kMaxBlob)));
  EXPECT_THROW(r.set_blob("replays", "2", Bytes(Records::kMaxBlob + 1)), std::invalid_argument);
  EXPECT_FALSE(r.has("replays", "2"));
  std::string_view ns, name;
  EXPECT_TRUE(Records::split("stars/12", &ns, &name));
  EXPECT_EQ(ns, "stars");
  EXPECT_EQ(name, "12");
  for (const char* bad : {"stars", "/12", "stars/", ""})
    EXPECT_FALSE(Records::split(bad, &ns, &name)) << bad;
}

// Records and settings share one queue: a refused record is held, told once with the
// settings, and written in order with the next write of either kind.
TEST(Records, RefusedWritesAreHeldWithTheSettings) {
  auto owned = std::make_unique<FillingBacking>();
  FillingBacking& disk = *owned;
  Settings s(std::move(owned));
  std::vector<std::string> told;
  s.set_reporter([&](const std::string& line, bool) { told.push_back(line); });
  disk.full = true;
  s.records().set_integer("stars", "3", 2);
  s.set("level3", 1);
  EXPECT_FALSE(s.records().saved("stars", "3"));
  EXPECT_EQ(s.records().integer("stars", "3"), 2) << "the game plays on with it";
  // Two writes of different kinds were refused, yet there is one message, since the trouble is
  // reported for the queue and not for each kind.
  EXPECT_EQ(told.size(), 1u);
  disk.full = false;
  s.records().set_blob("replays", "3", Bytes{9});
  EXPECT_TRUE(s.records().saved("stars", "3") && s.records().saved("replays", "3"));
  EXPECT_TRUE(s.saved("level3"));
  // The backing keeps records and settings in separate lists, so what is checked here is the order
  // of the records and, below, that the setting was written once.
  EXPECT_EQ(disk.records,
            (std::vector<engine::StoredRecord>{{"stars", "3", 2}, {"replays", "3", Bytes{9}}}));
  EXPECT_EQ(disk.written, (Rows{{"level3", 1}}));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], "progress saved again");
}

// Hands out an older game's settings rows and keeps what is written in memory.
class OldGame final : public engine::SettingsBacking {
 public:
  OldGame(Rows rows, std::vector<engine::StoredRecord> records)
      : rows_(std::move(rows)), records_(std::move(records)) {}
  Rows load_all() override { return rows_; }
  std::vector<engine::StoredRecord> load_records() override { return records_; }
  // Settings writes are dropped because the test looks only at the records that an opening
  // produces.
  void write(const std::string&, std::int32_t) override {}
  void write_record(const engine::StoredRecord& r) override { written.push_back(r); }
  std::vector<engine::StoredRecord> written;

 private:
  Rows rows_;
  std::vector<engine::StoredRecord> records_;
};

TEST(Records, OldKeysAreAdoptedOnceAndKept) {
  // Each entry maps an old settings key to a namespace and name. The registration applies to
  // Settings objects built later, and the static makes it happen once even if the test is repeated
  // in the same process.
  static const bool registered =
      engine::register_adoption("test-old", {{"OldA", "test-new", "a"}, {"OldB", "test-new", "b"}});
  ASSERT_TRUE(registered);
  using R = engine::StoredRecord;
  struct Case {
    const char* what;
    std::vector<R> records;  // already in the store
    std::vector<R> copied;   // written at opening, in order
  };
  // The mark is written last. If a start breaks off before it, the next one goes through the keys
  // again, and that does no harm because an existing record wins: with "a" already at 9, the old 5
  // is not copied and just "b" and the mark are written.
  const Case cases[] = {
      {"a fresh store copies what is there, then marks it",
       {},
       {{"test-new", "a", 5}, {"test-new", "b", -2}, {"adopted", "test-old", 1}}},
      {"a start cut short copies the rest; a record already there wins",
       {{"test-new", "a", 9}},
       {{"test-new", "b", -2}, {"adopted", "test-old", 1}}},
      {"once marked, never again", {{"adopted", "test-old", 1}}, {}},
  };
  for (const Case& c : cases) {
    auto owned =
        std::make_unique<OldGame>(Rows{{"OldA", 5}, {"OldB", -2}, {"Music", 1}}, c.records);
    OldGame& disk = *owned;
    Settings s(std::move(owned));
    std::vector<R> ours;
    // Other adoptions registered in the same program may write too, so just this one's records are
    // kept. The mark lies in the namespace "adopted" and is therefore picked out by its name.
    for (const R& r : disk.written)
      if (r.ns.rfind("test-", 0) == 0 || r.name == "test-old") ours.push_back(r);
    EXPECT_EQ(ours, c.copied) << c.what;
    EXPECT_EQ(s.get("OldA"), 5) << "the old key stays: " << c.what;
  }
  // Nothing to copy: nothing written, not even the mark.
  auto owned = std::make_unique<OldGame>(Rows{{"Music", 1}}, std::vector<R>{});
  OldGame& disk = *owned;
  Settings s(std::move(owned));
  for (const R& r : disk.written) EXPECT_NE(r.name, "test-old");
}

TEST_F(SqliteSettings, RecordsSurviveReopeningInTheirOwnTable) {
  // The zero bytes inside would shorten the blob if it were stored or read as a C string.
  const Bytes drive = {0, 7, 0, 255, 128};
  // The return type is spelled out because the body ends in _exit and returns nothing; it would
  // otherwise be deduced as void, which does not fit a function that returns int.
  const int status = in_child([&]() -> int {
    auto s = open_store(dir_);
    s->records().set_integer("stars", "1", 3);
    s->records().set_integer("stars", "1", 2);  // an update, not a second row
    s->records().set_integer("window", "width", INT32_MIN);
    s->records().set_blob("replays", "1", drive);
    s->records().set_blob("replays", "empty", Bytes{});
    s->records().set_blob("replays", "big", Bytes(Records::kMaxBlob, 0x5a));
    s->set("level1", 1);
    _exit(0);  // no closing: each write was on disk when its setter returned
  });
  ASSERT_EQ(status, 0);
  {
    auto s = open_store(dir_);
    const Records& r = s->records();
    EXPECT_EQ(r.integer("stars", "1"), 2);
    EXPECT_EQ(r.integer("window", "width"), INT32_MIN);
    ASSERT_NE(r.blob("replays", "1"), nullptr);
    EXPECT_EQ(*r.blob("replays", "1"), drive);
    // A null pointer means that there is no blob, so an empty one has to come back as a pointer to
    // an empty vector.
    ASSERT_NE(r.blob("replays", "empty"), nullptr) << "an empty blob is still a blob";
    EXPECT_TRUE(r.blob("replays", "empty")->empty());
    ASSERT_NE(r.blob("replays", "big"), nullptr);
    EXPECT_EQ(r.blob("replays", "big")->size(), Records::kMaxBlob);
    EXPECT_EQ(s->get("level1"), 1);
    EXPECT_FALSE(s->has("stars1"));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/settings.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT (SELECT count(*) FROM records), "
                               "(SELECT count(*) FROM settings)",
                               -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // Six record writes leave five rows, because stars/1 was written twice. The one setting is in
  // the other table.
  EXPECT_EQ(sqlite3_column_int(st, 0), 5);
  EXPECT_EQ(sqlite3_column_int(st, 1), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// A record the game cannot hold costs only that row, as a setting's does.
TEST_F(SqliteSettings, OneBadRecordIsSetAsideAndTheOthersKept) {
  // The value column has no declared type, so SQLite stores integers, text, reals and blobs just
  // as given and does not convert them. That is how the bad rows below get in unchanged.
  const std::string good_tables =
      std::string(kGoodTable) +
      "CREATE TABLE records(ns TEXT NOT NULL, name TEXT NOT NULL, value NOT NULL, "
      "PRIMARY KEY(ns, name));"
      "INSERT INTO records VALUES('stars', '1', 3);";
  // In turn: an integer one past the 32-bit range, text, a fraction, a namespace with a slash, and
  // a blob that is too long.
  const char* cases[] = {"('stars', '2', 2147483648)", "('stars', '2', 'three')",
                         "('stars', '2', 2.5)", "('st/ars', '2', 1)",
                         "('replays', '2', zeroblob(65537))"};
  for (const char* row : cases) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    write_bytes(dir_ + "/settings.db",
                database_bytes(root_ + "/scratch.db",
                               (good_tables + "INSERT INTO records VALUES" + row + ";").c_str()));
    std::vector<std::string> notes;
    {
      std::string moved = "stale";
      auto s = open_store(dir_, &moved);
      s->set_reporter([&](const std::string& line, bool) { notes.push_back(line); });
      EXPECT_EQ(moved, "") << row;
      EXPECT_EQ(s->records().integer("stars", "1"), 3) << row;
      // The bad rows in "stars" must not even appear as names; "1" is the one left.
      EXPECT_EQ(s->records().names("stars").size(), 1u) << row;
    }
    ASSERT_EQ(notes.size(), 1u) << row;
    EXPECT_NE(notes[0].find("records_set_aside"), std::string::npos) << notes[0];
    std::vector<std::string> again;
    // Opening again stays silent because the row was moved out of the table the first time, not
    // merely skipped.
    auto s = open_store(dir_);
    s->set_reporter([&](const std::string& line, bool) { again.push_back(line); });
    EXPECT_TRUE(again.empty()) << row << ": " << again.front();
  }
}

// The settings table here is in order, yet the whole file is put aside: both tables live in one
// file, and a wrong shape in either condemns it.
TEST_F(SqliteSettings, ARecordsTableOfAnotherShapeIsDamage) {
  fs::create_directory(dir_);
  const std::string original =
      database_bytes(root_ + "/scratch.db",
                     (std::string(kGoodTable) +
                      "INSERT INTO settings VALUES('level1', 1);"
                      "CREATE TABLE records(ns TEXT, name TEXT, value INTEGER, extra BLOB);")
                         .c_str());
  write_bytes(dir_ + "/settings.db", original);
  std::string moved;
  auto s = open_store(dir_, &moved);
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(read_bytes(moved), original);
  s->records().set_integer("stars", "1", 1);
  EXPECT_TRUE(s->records().saved("stars", "1"));
}

// Sets or clears environment variables for one test and puts them back after.
class ScopedEnv {
 public:
  // A null value unsets the variable. This changes the environment of the whole process, so no
  // other thread may be reading it meanwhile.
  void set(const char* name, const char* value) {
    // The old value is saved on the first change of a name only, so setting it twice still
    // restores what was there before the test. The text is copied, since setenv may invalidate the
    // pointer from getenv.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  // nullopt records that the variable was not set, which is not the same as set to an empty
  // string; the destructor restores either state.
  std::unordered_map<std::string, std::optional<std::string>> saved_;
};

TEST(DefaultDataDir, FollowsTheEnvironment) {
  struct Case {
    const char* kerbside;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // KERBSIDE_DATA_DIR comes first and is taken as it stands; then XDG_DATA_HOME with /kerbside
  // added, then the folder under HOME. An empty value counts as unset, "/xdg/" does not lead to a
  // double slash, and a relative XDG path is passed over.
  const Case cases[] = {
      {"/games/kerb", "/xdg", "/home/p", "/games/kerb"},
      {"", "/xdg", "/home/p", "/xdg/kerbside"},
      {nullptr, "/xdg/", "/home/p", "/xdg/kerbside"},
      {nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/kerbside"},
      {nullptr, "", "/home/p", "/home/p/.local/share/kerbside"},
      {nullptr, nullptr, "/home/p", "/home/p/.local/share/kerbside"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so the variables are put back before the next one begins.
    ScopedEnv env;
    env.set("KERBSIDE_DATA_DIR", c.kerbside);
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(engine::default_data_dir(), c.expected)
        << "KERBSIDE_DATA_DIR=" << (c.kerbside ? c.kerbside : "(unset)")
        << " XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(DefaultDataDir, WithoutHomeUsesTheAccountsHomeFolder) {
  ScopedEnv env;
  env.set("KERBSIDE_DATA_DIR", nullptr);
  env.set("XDG_DATA_HOME", nullptr);
  env.set("HOME", nullptr);
  const std::string dir = engine::default_data_dir();
  // The account's home differs from machine to machine, so just the absolute start and the fixed
  // ending are checked.
  EXPECT_EQ(dir.front(), '/') << dir;
  EXPECT_EQ(dir.substr(dir.size() - std::string("/.local/share/kerbside").size()),
            "/.local/share/kerbside")
      << dir;
}

}  // namespace
