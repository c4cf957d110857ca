#pragma once
// Stored settings: 32-bit integers under case-sensitive keys. Reads come from an
// in-memory copy; every write goes to the backing store before set() returns.
//
// Beside them, in the same store and with the same durability, the game keeps its
// own records (Records, below): integers and small blobs under a name in a
// namespace, for what is not one of the listed settings keys — a level's best
// stars, the window's size, the options panel's choices, a best drive.
//
// A write the store refuses (a full disk, a folder gone read-only) does not stop
// the game: the value stays in memory, the player is told once, and the value is
// written again with the next write (or when the settings close). Until then
// saved(key) is false for it, so nothing reports it as kept.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using Bytes = std::vector<std::uint8_t>;

// One of the game's records as the store holds it.
struct StoredRecord {
  std::string ns;    // "stars", "window", "options", "replays", …
  std::string name;  // "12", "width", …
  std::variant<std::int32_t, Bytes> value;
  bool operator==(const StoredRecord&) const = default;
};

// Where the values live between runs. load_all() is called once at start-up;
// write() must have made the value durable when it returns (or throw).
class SettingsBacking {
 public:
  virtual ~SettingsBacking() = default;
  virtual std::vector<std::pair<std::string, std::int32_t>> load_all() = 0;
  virtual void write(const std::string& key, std::int32_t value) = 0;
  // The records, kept apart from the settings keys; the same rules hold.
  virtual std::vector<StoredRecord> load_records() { return {}; }
  virtual void write_record(const StoredRecord& record) = 0;
  // What opening the store had to do that the player should hear of (a row set
  // aside, say); asked once, after load_all().
  virtual std::vector<std::string> opening_notes() { return {}; }
  // Why writes are refused from the start (the store could not be opened for
  // writing), as a failed write would say; empty when they are not. Asked once.
  virtual std::string refused_from_start() { return {}; }
};

// Keeps nothing between runs; for unit tests.
class MemoryBacking final : public SettingsBacking {
 public:
  std::vector<std::pair<std::string, std::int32_t>> load_all() override { return {}; }
  void write(const std::string&, std::int32_t) override {}
  void write_record(const StoredRecord&) override {}
};

class Settings;

// The game's own records: a 32-bit integer or a few bytes under a name in a
// namespace. They live in the settings' store (SQLite: the table `records` of
// settings.db), never among the settings keys, and are written as the settings
// are: durable before the setter returns; a write the disk refuses is held in
// memory, told once, and written again with the next write of either kind.
// Nothing is ever deleted.
//
//   Records& r = engine().records();
//   r.set_integer("options", "music_volume", 80);
//   const int volume = r.integer_or("options", "music_volume", 100);
//   r.set_blob("replays", "12", bytes);           // a few KB
//   if (const Bytes* b = r.blob("replays", "12")) …
//
// A namespace is 1-64 characters without '/'; a name 1-64 characters; a blob at
// most kMaxBlob bytes. Anything else is a programming error (std::invalid_argument).
// Namespaces in use: "stars" (a level's best, name = the level number), "window"
// ("width", "height", "fullscreen"), "adopted" (old settings keys copied in).
class Records {
 public:
  static constexpr std::size_t kMaxName = 64;
  static constexpr std::size_t kMaxBlob = 64 * 1024;
  // A record resolved once, for reads every frame.
  using Slot = std::uint32_t;

  bool has(std::string_view ns, std::string_view name) const;
  // Empty when absent or a blob.
  std::optional<std::int32_t> integer(std::string_view ns, std::string_view name) const;
  std::int32_t integer_or(std::string_view ns, std::string_view name, std::int32_t fallback) const {
    return integer(ns, name).value_or(fallback);
  }
  // Null when absent or an integer; valid until a record is next set.
  const Bytes* blob(std::string_view ns, std::string_view name) const;
  void set_integer(std::string_view ns, std::string_view name, std::int32_t value);
  void set_blob(std::string_view ns, std::string_view name, std::span<const std::uint8_t> bytes);
  // The names present in `ns`, in byte order.
  std::vector<std::string> names(std::string_view ns) const;
  // False while the record's value lives only in memory (its write failed).
  bool saved(std::string_view ns, std::string_view name) const;

  Slot resolve(std::string_view ns, std::string_view name);
  std::int32_t integer_or(Slot slot, std::int32_t fallback) const;

  // "stars/12" → {"stars", "12"}; false when it is not NS/NAME as above.
  static bool split(std::string_view path, std::string_view* ns, std::string_view* name);

 private:
  friend class Settings;
  explicit Records(Settings& owner) : owner_(owner) {}
  Settings& owner_;
};

// Settings keys an older game kept records under, copied into the records once:
// while the records hold no "adopted"/GROUP mark, each present key whose record is
// absent is copied, and the mark is written last (only when something was
// copied), so a start cut short copies the rest the next time. The settings keys
// stay as they were. Register at static initialisation; every Settings adopts on
// opening.
struct Adoption {
  std::string settings_key;
  std::string ns;
  std::string name;
};
bool register_adoption(std::string group, std::vector<Adoption> keys);

class Settings {
 public:
  // A key resolved once; reading through it costs an index, not a string hash.
  using Key = std::uint32_t;

  explicit Settings(std::unique_ptr<SettingsBacking> backing);
  ~Settings();  // one last try for values not yet written
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  Settings(Settings&& other) = delete;

  Records& records() { return records_; }
  const Records& records() const { return records_; }

  Key resolve(std::string_view key);
  std::int32_t get(Key key) const { return slots_[key].value; }
  std::int32_t get(std::string_view key) const;
  bool has(std::string_view key) const;
  void set(Key key, std::int32_t value);
  void set(std::string_view key, std::int32_t value);

  // False while `key`'s value lives only in memory (its write failed).
  bool saved(std::string_view key) const;
  // Why values are held in memory only; empty when every value is in the store.
  const std::string& save_problem() const { return problem_; }
  // Receives what the player should be told: a failed save (once until saving
  // works again), saving working again, notes from opening the store. Lines
  // from before a reporter was set are handed over when it is.
  // `trouble` is true for a failed save.
  using Reporter = std::function<void(const std::string& line, bool trouble)>;
  void set_reporter(Reporter reporter);

 private:
  struct Slot {
    std::string key;
    std::int32_t value = 0;
    bool present = false;
    bool unsaved = false;
  };
  struct RecordSlot {
    std::string ns, name;
    std::variant<std::int32_t, Bytes> value;
    bool present = false;
    bool unsaved = false;
  };
  // A value waiting for the store: a settings key's or a record's.
  struct Pending {
    bool record;
    std::uint32_t slot;
  };
  friend class Records;
  void save_unsaved();
  void report(std::string line, bool trouble);
  Records::Slot record_slot(std::string_view ns, std::string_view name);
  const RecordSlot* find_record(std::string_view ns, std::string_view name) const;
  void set_record(std::string_view ns, std::string_view name, std::variant<std::int32_t, Bytes> v);
  void adopt_old_keys();

  Records records_{*this};
  std::vector<Pending> unsaved_;  // in the order they were set
  std::string problem_;
  Reporter reporter_;
  std::vector<std::pair<std::string, bool>> held_;
  // Lets lookups by string_view skip building a std::string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unique_ptr<SettingsBacking> backing_;
  std::vector<Slot> slots_;
  std::unordered_map<std::string, Key, KeyHash, std::equal_to<>> index_;
  std::vector<RecordSlot> record_slots_;
  // "ns/name" → slot; ordered, so names() walks one namespace.
  std::map<std::string, Records::Slot, std::less<>> record_index_;
};

// Opens (creating as needed) the SQLite store in `dir`. Throws SettingsError with a
// message meant for the player when the store cannot be used. A damaged file is moved
// aside and a fresh store started; its new path goes to *moved_aside (left empty when
// nothing was moved) so the caller can tell the player where it went.
std::unique_ptr<SettingsBacking> open_sqlite_settings(const std::string& dir,
                                                      std::string* moved_aside = nullptr);

// The same, for the game: a data folder that refuses writes at start (read-only,
// full) does not stop it. The values stored there are read if they can be, the
// game plays on with them in memory (the player is told once), and every later
// write tries the store again, as after a failed write. Other faults (another game
// using the folder, a file where the folder should be) still throw.
std::unique_ptr<SettingsBacking> open_settings_store(const std::string& dir,
                                                     std::string* moved_aside = nullptr);

// $KERBSIDE_DATA_DIR, else $XDG_DATA_HOME/kerbside, else ~/.local/share/kerbside.
std::string default_data_dir();

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace engine
