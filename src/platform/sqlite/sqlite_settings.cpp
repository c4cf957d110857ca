// Stored settings on disk: one SQLite file per data folder, used by one running game at a
// time. The table `settings` holds the settings keys, the table `records` the game's own
// records (namespace, name, an integer or a blob). The file is small and written rarely
// (a toggle, a finished level), so every write is its own fully synced transaction.
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/services/settings.h"

namespace engine {
namespace {

using Rows = std::vector<std::pair<std::string, std::int32_t>>;

std::string os_reason(int err) {
  return std::generic_category().message(err);
}

[[noreturn]] void fail_os(const std::string& what, int err) {
  throw SettingsError(what + ": " + os_reason(err));
}

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbClose>;

struct StmtFinalize {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// SQLite's message, plus the OS reason when the failure came from a system call.
std::string db_reason(sqlite3* db) {
  std::string reason = sqlite3_errmsg(db);
  if (int sys = sqlite3_system_errno(db); sys != 0) reason += " (" + os_reason(sys) + ")";
  return reason;
}

[[noreturn]] void fail_db(sqlite3* db, const std::string& what) {
  throw SettingsError(what + ": " + db_reason(db));
}

// Only these mean the bytes on disk are bad. Anything else (busy, I/O, permissions) is
// the machine's trouble, and moving the player's file aside for it would lose progress.
bool is_damage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Thrown inside the checks below when the file itself is bad; caught by open_store.
struct Damaged {};

StmtPtr prepare(sqlite3* db, const char* sql, const std::string& path, unsigned flags = 0) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
  StmtPtr st(raw);
  if (rc != SQLITE_OK) {
    if (is_damage(rc)) throw Damaged{};
    fail_db(db, "cannot read Kerbside settings " + path);
  }
  return st;
}

// Steps once; true on a row, false when done.
bool step(sqlite3* db, sqlite3_stmt* st, const std::string& path) {
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  if (is_damage(rc)) throw Damaged{};
  fail_db(db, "cannot read Kerbside settings " + path);
}

std::string column_string(sqlite3_stmt* st, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
              : std::string();
}

bool same_ignoring_case(std::string a, const char* b) {
  for (char& c : a)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return a == b;
}

void check_integrity(sqlite3* db, const std::string& path) {
  StmtPtr st = prepare(db, "PRAGMA integrity_check", path);
  if (!step(db, st.get(), path) || column_string(st.get(), 0) != "ok") throw Damaged{};
  if (step(db, st.get(), path)) throw Damaged{};
}

struct Column {
  const char* name;
  const char* type;
  int pk;
};

// False when there is no `table` yet. A table (or anything else by that name) of
// another shape is damage: writing into it would go wrong later, not now.
template <std::size_t N>
bool has_good_table(sqlite3* db, const std::string& path, const std::string& table,
                    const Column (&wanted)[N]) {
  {
    StmtPtr st = prepare(
        db, ("SELECT type FROM sqlite_master WHERE lower(name) = '" + table + "'").c_str(), path);
    if (!step(db, st.get(), path)) return false;
    if (column_string(st.get(), 0) != "table" || step(db, st.get(), path)) throw Damaged{};
  }
  StmtPtr st = prepare(db, ("PRAGMA table_info(" + table + ")").c_str(), path);
  for (const Column& want : wanted) {
    if (!step(db, st.get(), path)) throw Damaged{};
    // table_info columns: cid, name, type, notnull, dflt_value, pk.
    if (column_string(st.get(), 1) != want.name ||
        !same_ignoring_case(column_string(st.get(), 2), want.type) ||
        sqlite3_column_int(st.get(), 3) != 1 || sqlite3_column_int(st.get(), 5) != want.pk)
      throw Damaged{};
  }
  if (step(db, st.get(), path)) throw Damaged{};
  return true;
}

constexpr Column kSettingsColumns[] = {{"key", "TEXT", 1}, {"value", "INTEGER", 0}};
// The value column has no type: an integer stays an integer and a blob a blob.
constexpr Column kRecordsColumns[] = {{"ns", "TEXT", 1}, {"name", "TEXT", 2}, {"value", "", 0}};

bool has_good_settings_table(sqlite3* db, const std::string& path) {
  return has_good_table(db, path, "settings", kSettingsColumns);
}
bool has_good_records_table(sqlite3* db, const std::string& path) {
  return has_good_table(db, path, "records", kRecordsColumns);
}

// The column types only suggest; a row SQLite kept as some other type, or a value too
// wide for the game, did not come from us.
constexpr const char* kBadRow =
    "typeof(key) != 'text' OR typeof(value) != 'integer' "
    "OR value < -2147483648 OR value > 2147483647";

// The same for records: text names of the sizes the game uses, an integer in 32 bits
// or a blob no bigger than a record holds.
const std::string kBadRecord =
    "typeof(ns) != 'text' OR typeof(name) != 'text' OR length(ns) NOT BETWEEN 1 AND " +
    std::to_string(Records::kMaxName) +
    " OR instr(ns, '/') > 0 OR length(name) NOT BETWEEN 1 AND " +
    std::to_string(Records::kMaxName) +
    " OR typeof(value) NOT IN ('integer', 'blob') "
    "OR (typeof(value) = 'integer' AND (value < -2147483648 OR value > 2147483647)) "
    "OR (typeof(value) = 'blob' AND length(value) > " +
    std::to_string(Records::kMaxBlob) + ")";

Rows read_rows(sqlite3* db, const std::string& path) {
  Rows rows;
  StmtPtr st = prepare(db, "SELECT key, value FROM settings", path);
  while (step(db, st.get(), path)) {
    if (sqlite3_column_type(st.get(), 0) != SQLITE_TEXT ||
        sqlite3_column_type(st.get(), 1) != SQLITE_INTEGER)
      continue;  // set_aside_bad_rows moved such rows out at opening
    const sqlite3_int64 value = sqlite3_column_int64(st.get(), 1);
    if (value < INT32_MIN || value > INT32_MAX) continue;
    rows.emplace_back(column_string(st.get(), 0), static_cast<std::int32_t>(value));
  }
  return rows;
}

std::vector<StoredRecord> read_records(sqlite3* db, const std::string& path) {
  std::vector<StoredRecord> records;
  StmtPtr st = prepare(
      db, ("SELECT ns, name, value FROM records WHERE NOT (" + kBadRecord + ")").c_str(), path);
  while (step(db, st.get(), path)) {
    StoredRecord r{column_string(st.get(), 0), column_string(st.get(), 1), std::int32_t{0}};
    if (sqlite3_column_type(st.get(), 2) == SQLITE_INTEGER) {
      r.value = static_cast<std::int32_t>(sqlite3_column_int64(st.get(), 2));
    } else {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(st.get(), 2));
      const int n = sqlite3_column_bytes(st.get(), 2);
      r.value = bytes ? Bytes(bytes, bytes + n) : Bytes();
    }
    records.push_back(std::move(r));
  }
  return records;
}

void exec(sqlite3* db, const char* sql, const std::string& path);

// One bad row costs only itself: it moves, with its bytes as they were, to the table
// settings_set_aside (records_set_aside for a record), and the player keeps every
// other value. Returns a line per row.
struct SetAside {
  const char* table;      // settings or records
  const char* columns;    // its columns, as the copy keeps them
  const char* described;  // SQL for how a note names the row
  std::string bad;        // SQL: the rows to move
  std::string what;       // what such a row should have held
};

std::vector<std::string> set_aside(sqlite3* db, const std::string& path, const SetAside& t) {
  const std::string table = t.table;
  std::vector<std::string> notes;
  {
    StmtPtr st =
        prepare(db,
                ("SELECT " + std::string(t.described) + ", substr(quote(value), 1, 40) FROM " +
                 table + " WHERE " + t.bad + " LIMIT 20")
                    .c_str(),
                path);
    while (step(db, st.get(), path))
      notes.push_back("stored " + std::string(table == "settings" ? "setting " : "record ") +
                      column_string(st.get(), 0) + " held " + column_string(st.get(), 1) +
                      ", not " + t.what + "; kept it in " + path + " (table " + table +
                      "_set_aside) and went on without it");
  }
  if (notes.empty()) return notes;
  exec(db, "BEGIN IMMEDIATE", path);
  try {
    exec(db,
         ("CREATE TABLE IF NOT EXISTS " + table + "_set_aside(" + t.columns +
          ", set_aside_at TEXT NOT NULL)")
             .c_str(),
         path);
    exec(db,
         ("INSERT INTO " + table + "_set_aside SELECT " + t.columns + ", datetime('now') FROM " +
          table + " WHERE " + t.bad)
             .c_str(),
         path);
    exec(db, ("DELETE FROM " + table + " WHERE " + t.bad).c_str(), path);
    exec(db, "COMMIT", path);
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return notes;
}

std::vector<std::string> set_aside_bad_rows(sqlite3* db, const std::string& path) {
  auto notes =
      set_aside(db, path, {"settings", "key, value", "quote(key)", kBadRow, "a 32-bit number"});
  auto more = set_aside(
      db, path,
      {"records", "ns, name, value", "quote(ns) || '/' || quote(name)", kBadRecord,
       "a 32-bit number or a blob of at most " + std::to_string(Records::kMaxBlob) + " bytes"});
  notes.insert(notes.end(), more.begin(), more.end());
  return notes;
}

DbPtr open_db(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DbPtr db(raw);
  if (rc != SQLITE_OK) {
    if (!raw)
      throw SettingsError("cannot open Kerbside settings " + path + ": " + sqlite3_errstr(rc));
    fail_db(raw, "cannot open Kerbside settings " + path);
  }
  // If the file turns out damaged we close it and move it aside; closing must not first
  // fold a write-ahead log into it.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Our lock keeps other games out; this only rides out a database tool reading the file.
  sqlite3_busy_timeout(raw, 2000);
  // SQLite quietly falls back to read-only for a write-protected file.
  if (sqlite3_db_readonly(raw, "main") == 1)
    throw SettingsError("cannot write Kerbside settings " + path + ": the file is read-only");
  return db;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Never replaces an existing file; false if `to` already exists.
bool rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno == EINVAL || errno == ENOSYS) {
    // A filesystem without RENAME_NOREPLACE. We hold the store's lock, so only a stranger
    // could slip a file in between the check and the rename.
    if (exists(to)) return false;
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  }
  fail_os("cannot move damaged Kerbside settings " + from + " to " + to, errno);
}

constexpr const char* kSidecars[] = {"-journal", "-wal", "-shm"};

// Moves the damaged file, and any journal or log SQLite keeps beside it, to
// settings.db.damaged-<local time>[-N]. Sidecars keep their suffix on the new name, so
// the kept copy still opens as it was.
std::string move_aside(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;
  for (int n = 1; n < 10000; ++n) {
    const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = exists(target);
    for (const char* suffix : kSidecars) taken = taken || exists(target + suffix);
    if (taken || !rename_no_replace(path, target)) continue;
    for (const char* suffix : kSidecars) {
      const std::string from = path + suffix;
      if (exists(from) && !rename_no_replace(from, target + suffix))
        fail_os("cannot move damaged Kerbside settings " + from + " to " + target + suffix, EEXIST);
    }
    return target;
  }
  throw SettingsError("cannot find a free name to keep damaged Kerbside settings " + path);
}

void exec(sqlite3* db, const char* sql, const std::string& path) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    fail_db(db, "cannot set up Kerbside settings " + path);
}

// Creates `dir` and any missing parents, private to the player as other per-user data is.
void make_dirs(const std::string& dir) {
  if (dir.empty()) throw SettingsError("no folder given for Kerbside settings");
  for (std::size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
    const std::string prefix = dir.substr(0, end);
    if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), 0700) != 0 &&
        errno != EEXIST)
      fail_os("cannot create folder " + prefix + " for Kerbside settings", errno);
    if (end == std::string::npos) break;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) fail_os("cannot use " + dir + " for Kerbside settings", errno);
  if (!S_ISDIR(st.st_mode)) fail_os("cannot use " + dir + " for Kerbside settings", ENOTDIR);
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    fail_os("cannot write Kerbside settings in " + dir, errno);
}

class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { close(fd_); }

 private:
  int fd_;
};

// flock belongs to the open file description, so a second open in this same process is
// refused too, and the kernel drops the lock if the game dies.
std::unique_ptr<FileLock> lock_dir(const std::string& dir) {
  const std::string path = dir + "/settings.lock";
  // O_NONBLOCK: a FIFO put here would otherwise hold the game at start-up forever.
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) fail_os("cannot write Kerbside settings in " + dir + " (" + path + ")", errno);
  auto lock = std::make_unique<FileLock>(fd);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw SettingsError("cannot use Kerbside settings in " + dir + ": " + path +
                        " is not a regular file");
  int rc;
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (errno == EWOULDBLOCK)
      throw SettingsError("Kerbside settings at " + dir +
                          " are in use by another running Kerbside; close it and try again");
    fail_os("cannot lock Kerbside settings " + path, errno);
  }
  return lock;
}

class SqliteBacking final : public SettingsBacking {
 public:
  SqliteBacking(std::unique_ptr<FileLock> lock, DbPtr db, std::string path,
                std::vector<std::string> notes)
      : lock_(std::move(lock)),
        db_(std::move(db)),
        path_(std::move(path)),
        notes_(std::move(notes)) {
    upsert_ = prepare(db_.get(),
                      "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                      path_, SQLITE_PREPARE_PERSISTENT);
    upsert_record_ = prepare(db_.get(),
                             "INSERT INTO records(ns, name, value) VALUES(?1, ?2, ?3) "
                             "ON CONFLICT(ns, name) DO UPDATE SET value = excluded.value",
                             path_, SQLITE_PREPARE_PERSISTENT);
  }

  std::vector<std::string> opening_notes() override { return std::move(notes_); }

  Rows load_all() override {
    try {
      return read_rows(db_.get(), path_);
    } catch (const Damaged&) {
      throw SettingsError("Kerbside settings " + path_ + " were damaged while the game ran");
    }
  }

  std::vector<StoredRecord> load_records() override {
    try {
      return read_records(db_.get(), path_);
    } catch (const Damaged&) {
      throw SettingsError("Kerbside settings " + path_ + " were damaged while the game ran");
    }
  }

  // Autocommit as for a setting.
  void write_record(const StoredRecord& r) override {
    sqlite3_stmt* st = upsert_record_.get();
    sqlite3_bind_text(st, 1, r.ns.data(), static_cast<int>(r.ns.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_STATIC);
    if (const auto* n = std::get_if<std::int32_t>(&r.value))
      sqlite3_bind_int(st, 3, *n);
    else {
      const Bytes& b = std::get<Bytes>(r.value);
      // A zero-length blob, not NULL, for an empty one.
      sqlite3_bind_blob(st, 3, b.empty() ? "" : static_cast<const void*>(b.data()),
                        static_cast<int>(b.size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(st);
    const std::string reason = rc == SQLITE_DONE ? std::string() : db_reason(db_.get());
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE)
      throw SettingsError("cannot save record \"" + r.ns + "/" + r.name + "\" to " + path_ + ": " +
                          reason);
  }

  // Autocommit: the row is on disk, synced, by the time step() returns DONE.
  void write(const std::string& key, std::int32_t value) override {
    sqlite3_stmt* st = upsert_.get();
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 2, value);
    const int rc = sqlite3_step(st);
    const std::string reason = rc == SQLITE_DONE ? std::string() : db_reason(db_.get());
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE)
      throw SettingsError("cannot save setting \"" + key + "\" to " + path_ + ": " + reason);
  }

 private:
  // Destroyed bottom-up: the statement, then the database, and only then the lock.
  std::unique_ptr<FileLock> lock_;
  DbPtr db_;
  std::string path_;
  std::vector<std::string> notes_;
  StmtPtr upsert_;
  StmtPtr upsert_record_;
};

// A file that is not SQLite at all is set aside before SQLite sees it: SQLite would take a
// journal lying beside it for its own, roll it into the file and delete it.
bool is_foreign_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;  // missing (SQLite creates it) or unreadable (SQLite says why)
  struct stat st;
  char head[16];
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular && !S_ISDIR(st.st_mode)) {
    // A FIFO or a device is no store and no damage to keep: say so and stop.
    close(fd);
    throw SettingsError("cannot use Kerbside settings " + path + ": not a regular file");
  }
  const ssize_t n = regular ? pread(fd, head, sizeof head, 0) : -1;
  close(fd);
  if (!regular || st.st_size == 0) return false;  // an empty file is a new database
  return n != static_cast<ssize_t>(sizeof head) ||
         std::memcmp(head, "SQLite format 3", sizeof head) != 0;  // 15 letters and a NUL
}

// Opens the file and checks it through; nullptr if it is damaged.
DbPtr open_checked(const std::string& path) {
  DbPtr db = open_db(path);
  try {
    check_integrity(db.get(), path);
    if (has_good_settings_table(db.get(), path)) read_rows(db.get(), path);
    if (has_good_records_table(db.get(), path)) read_records(db.get(), path);
  } catch (const Damaged&) {
    return nullptr;
  }
  return db;
}

}  // namespace

std::unique_ptr<SettingsBacking> open_sqlite_settings(const std::string& dir,
                                                      std::string* moved_aside) {
  if (moved_aside) moved_aside->clear();
  make_dirs(dir);
  auto lock = lock_dir(dir);
  const std::string path = dir + "/settings.db";
  DbPtr db = is_foreign_file(path) ? nullptr : open_checked(path);
  if (!db) {
    const std::string kept = move_aside(path);
    if (moved_aside) *moved_aside = kept;
    db = open_checked(path);
    if (!db) throw SettingsError("cannot start fresh Kerbside settings " + path);
  }
  try {
    // Rollback journal rather than WAL: after every commit settings.db alone holds all the
    // data (nothing lives on in a -wal file a player might not copy), and it works on any
    // filesystem. EXTRA is FULL plus a sync of the folder once the journal is deleted;
    // without that a power cut right after a commit can still undo it.
    {
      StmtPtr st = prepare(db.get(), "PRAGMA journal_mode=DELETE", path);
      step(db.get(), st.get(), path);
    }
    exec(db.get(), "PRAGMA synchronous=EXTRA", path);
    exec(db.get(),
         "CREATE TABLE IF NOT EXISTS settings("
         "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
         path);
    exec(db.get(),
         "CREATE TABLE IF NOT EXISTS records("
         "ns TEXT NOT NULL, name TEXT NOT NULL, value NOT NULL, PRIMARY KEY(ns, name))",
         path);
    auto notes = set_aside_bad_rows(db.get(), path);
    return std::make_unique<SqliteBacking>(std::move(lock), std::move(db), path, std::move(notes));
  } catch (const Damaged&) {
    // It passed the checks a moment ago, so this is the disk failing under us.
    throw SettingsError("Kerbside settings " + path + " were damaged while opening them");
  }
}

namespace {

// The folder, or the nearest of its parents that exists: where a write would land.
std::string nearest_existing(std::string dir) {
  struct stat st;
  while (!dir.empty() && stat(dir.c_str(), &st) != 0) {
    const auto slash = dir.rfind('/');
    dir = slash == std::string::npos || slash == 0 ? (slash == 0 ? "/" : "") : dir.substr(0, slash);
  }
  return dir;
}

// Whether `dir` refuses writes as a full or read-only disk does (or its permission
// bits do). A folder that takes writes but failed for another reason does not.
bool refuses_writes(const std::string& dir) {
  const std::string at = nearest_existing(dir);
  struct stat st;
  if (at.empty() || stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  struct statvfs vfs {};
  if (statvfs(at.c_str(), &vfs) == 0) {
    if (vfs.f_flag & ST_RDONLY) return true;
    // Less than a few pages left, or no inode for a new file: full.
    const unsigned long long room = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    if (room < (256u << 10) || (vfs.f_files > 0 && vfs.f_favail == 0)) return true;
  }
  if (faccessat(AT_FDCWD, at.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return errno == EACCES || errno == EROFS || errno == EPERM;
  // The folder takes writes; a store file in it that does not is refused as well.
  const std::string file = dir + "/settings.db";
  return at == dir && access(file.c_str(), F_OK) == 0 &&
         faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0;
}

// What a store that cannot be written still holds, read without writing a byte
// (no journal, no lock): nothing when it cannot be read that way.
struct ReadOnly {
  Rows rows;
  std::vector<StoredRecord> records;
};
ReadOnly read_only_store(const std::string& dir) {
  const std::string path = dir + "/settings.db";
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return {};
  try {
    if (is_foreign_file(path)) return {};
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) return {};
    ReadOnly out;
    if (has_good_settings_table(db.get(), path)) out.rows = read_rows(db.get(), path);
    if (has_good_records_table(db.get(), path)) out.records = read_records(db.get(), path);
    return out;
  } catch (...) {
    return {};
  }
}

// A store the disk would not let us open for writing: the game plays on with what
// could be read, and each write tries to open the store again.
class HeldBacking final : public SettingsBacking {
 public:
  HeldBacking(std::string dir, std::string why, ReadOnly held)
      : dir_(std::move(dir)), why_(std::move(why)), held_(std::move(held)) {}

  Rows load_all() override { return std::move(held_.rows); }
  std::vector<StoredRecord> load_records() override { return std::move(held_.records); }
  std::string refused_from_start() override { return why_; }

  void write(const std::string& key, std::int32_t value) override { store().write(key, value); }
  void write_record(const StoredRecord& record) override { store().write_record(record); }

 private:
  SettingsBacking& store() {
    if (!store_) {
      auto opened = open_sqlite_settings(dir_);  // throws while the disk still refuses
      opened->load_all();
      opened->load_records();
      store_ = std::move(opened);
    }
    return *store_;
  }
  std::string dir_, why_;
  ReadOnly held_;
  std::unique_ptr<SettingsBacking> store_;
};

}  // namespace

std::unique_ptr<SettingsBacking> open_settings_store(const std::string& dir,
                                                     std::string* moved_aside) {
  try {
    return open_sqlite_settings(dir, moved_aside);
  } catch (const SettingsError& e) {
    if (!refuses_writes(dir)) throw;
    return std::make_unique<HeldBacking>(dir, e.what(), read_only_store(dir));
  }
}

namespace {

std::string without_trailing_slashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s == "/" ? std::string() : s;
}

std::string home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir &&
      *pw.pw_dir)
    return pw.pw_dir;
  throw SettingsError(
      "cannot find a folder for Kerbside settings: HOME is not set; "
      "set KERBSIDE_DATA_DIR or pass --data-dir");
}

}  // namespace

std::string default_data_dir() {
  if (const char* dir = std::getenv("KERBSIDE_DATA_DIR"); dir && *dir) return dir;
  // The XDG rules say a relative XDG_DATA_HOME is invalid and to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return without_trailing_slashes(xdg) + "/kerbside";
  return without_trailing_slashes(home_dir()) + "/.local/share/kerbside";
}

}  // namespace engine
