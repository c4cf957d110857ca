#pragma once
// Stored settings: 32-bit integers under case-sensitive keys. Reads come from an
// in-memory copy; every write goes to the backing store before set() returns.
//
// A write the store refuses (a full disk, a folder gone read-only) does not stop
// the game: the value stays in memory, the player is told once, and the value is
// written again with the next write (or when the settings close). Until then
// saved(key) is false for it, so nothing reports it as kept.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// Where the values live between runs. load_all() is called once at start-up;
// write() must have made the value durable when it returns (or throw).
class SettingsBacking {
 public:
  virtual ~SettingsBacking() = default;
  virtual std::vector<std::pair<std::string, std::int32_t>> load_all() = 0;
  virtual void write(const std::string& key, std::int32_t value) = 0;
  // What opening the store had to do that the player should hear of (a row set
  // aside, say); asked once, after load_all().
  virtual std::vector<std::string> opening_notes() { return {}; }
};

// Keeps nothing between runs; for unit tests.
class MemoryBacking final : public SettingsBacking {
 public:
  std::vector<std::pair<std::string, std::int32_t>> load_all() override { return {}; }
  void write(const std::string&, std::int32_t) override {}
};

class Settings {
 public:
  // A key resolved once; reading through it costs an index, not a string hash.
  using Key = std::uint32_t;

  explicit Settings(std::unique_ptr<SettingsBacking> backing);
  ~Settings();  // one last try for values not yet written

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
  void save_unsaved();
  void report(std::string line, bool trouble);

  std::vector<Key> unsaved_;  // in the order they were set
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
};

// Opens (creating as needed) the SQLite store in `dir`. Throws SettingsError with a
// message meant for the player when the store cannot be used. A damaged file is moved
// aside and a fresh store started; its new path goes to *moved_aside (left empty when
// nothing was moved) so the caller can tell the player where it went.
std::unique_ptr<SettingsBacking> open_sqlite_settings(const std::string& dir,
                                                      std::string* moved_aside = nullptr);

// $KERBSIDE_DATA_DIR, else $XDG_DATA_HOME/kerbside, else ~/.local/share/kerbside.
std::string default_data_dir();

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace engine
