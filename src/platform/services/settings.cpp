/*
 * Holds settings and records in memory slots and pushes each change to the backing store through
 * one shared queue. Opening loads both kinds, passes on the store's notes, and then copies
 * registered old keys into records. A setter updates its slot, queues it unless it is already
 * waiting, and drains the queue, so a refused write stays queued for the next setter or the
 * destructor. Records has no data of its own and works on the slots of its owning Settings.
 */
#include "platform/services/settings.h"

#include <algorithm>

namespace engine {

namespace {

struct AdoptionGroup {
  std::string group;
  std::vector<Adoption> keys;
};

// A function-local static is built on first use, so modules can register during static
// initialisation in whatever order they run.
std::vector<AdoptionGroup>& adoptions() {
  static std::vector<AdoptionGroup> groups;
  return groups;
}

constexpr std::string_view kAdopted = "adopted";

void check_names(std::string_view ns, std::string_view name) {
  // Only the namespace is barred from holding '/', so the first slash in a joined path marks where
  // the name begins.
  if (ns.empty() || ns.size() > Records::kMaxName || ns.find('/') != std::string_view::npos)
    throw std::invalid_argument("record namespace \"" + std::string(ns) +
                                "\" is not 1-64 characters without '/'");
  if (name.empty() || name.size() > Records::kMaxName)
    throw std::invalid_argument("record name \"" + std::string(name) + "\" is not 1-64 characters");
}

std::string path_of(std::string_view ns, std::string_view name) {
  std::string p;
  p.reserve(ns.size() + 1 + name.size());
  p.append(ns).append("/").append(name);
  return p;
}

}  // namespace

// The result is always true; it lets a namespace-scope constant make the call before main.
bool register_adoption(std::string group, std::vector<Adoption> keys) {
  adoptions().push_back({std::move(group), std::move(keys)});
  return true;
}

// A null backing becomes a MemoryBacking, so backing_ is never null afterwards. Loaded slots are
// marked present but not unsaved, so opening does not write them back.
Settings::Settings(std::unique_ptr<SettingsBacking> backing)
    : backing_(backing ? std::move(backing) : std::make_unique<MemoryBacking>()) {
  for (auto& [key, value] : backing_->load_all()) {
    Slot& slot = slots_[resolve(key)];
    slot.value = value;
    slot.present = true;
  }
  for (auto& r : backing_->load_records()) {
    RecordSlot& slot = record_slots_[record_slot(r.ns, r.name)];
    slot.value = std::move(r.value);
    slot.present = true;
  }
  for (auto& note : backing_->opening_notes()) report(std::move(note), true);
  if (std::string why = backing_->refused_from_start(); !why.empty()) {
    report("progress not saved: " + why + "; playing on, and trying again at the next save", true);
    // With the problem already set, a first failed write does not tell the player again, and a
    // first successful one reports that saving works.
    problem_ = std::move(why);
  }
  // Must come after both loads: it reads the old keys and must see which records and marks exist
  // already.
  adopt_old_keys();
}

void Settings::adopt_old_keys() {
  for (const AdoptionGroup& g : adoptions()) {
    if (records_.has(kAdopted, g.group)) continue;
    bool copied = false;
    for (const Adoption& a : g.keys) {
      // Skipping records that exist keeps newer values and lets a partial copy continue: if two of
      // three keys were copied before a stop, the next opening copies just the third.
      if (!has(a.settings_key) || records_.has(a.ns, a.name)) continue;
      records_.set_integer(a.ns, a.name, get(a.settings_key));
      copied = true;
    }
    if (copied) records_.set_integer(kAdopted, g.group, 1);
  }
}

Settings::~Settings() {
  if (!unsaved_.empty()) {
    reporter_ = nullptr;  // whoever listened may be gone already
    // Refused writes are caught inside, so a store that still fails does not throw out of the
    // destructor.
    save_unsaved();
  }
}

Settings::Key Settings::resolve(std::string_view key) {
  if (auto it = index_.find(key); it != index_.end()) return it->second;
  // A key is an index, and slots are never removed, so it stays valid for the life of this
  // Settings, while a reference to a slot may not survive the next new key. The new slot reads 0
  // and counts as absent until it is set.
  const auto k = static_cast<Key>(slots_.size());
  slots_.push_back(Slot{std::string(key)});
  index_.emplace(slots_.back().key, k);
  return k;
}

// Reading by name does not add a slot: code that probes many names (a debug
// overlay, a scenario) should not grow the table.
std::int32_t Settings::get(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? 0 : slots_[it->second].value;
}

bool Settings::has(std::string_view key) const {
  auto it = index_.find(key);
  return it != index_.end() && slots_[it->second].present;
}

void Settings::set(Key key, std::int32_t value) {
  Slot& slot = slots_[key];
  slot.value = value;
  slot.present = true;
  // A slot waits in the queue at most once. If 1 was refused and 2 is set next, the one entry
  // keeps its place and writes 2, because the value is read from the slot at write time.
  if (!slot.unsaved) {
    slot.unsaved = true;
    unsaved_.push_back({false, key});
  }
  save_unsaved();
}

// Oldest first, and stop at the first refusal: the store keeps the order the game
// wrote in, so a later value never lands while an earlier one is missing. Settings
// and records share the one queue.
void Settings::save_unsaved() {
  while (!unsaved_.empty()) {
    // Copied, as the entry is erased below. It leaves the queue only after the write has returned,
    // so a throw keeps both the entry and its unsaved flag.
    const Pending next = unsaved_.front();
    try {
      if (next.record) {
        const RecordSlot& r = record_slots_[next.slot];
        backing_->write_record(StoredRecord{r.ns, r.name, r.value});
      } else {
        backing_->write(slots_[next.slot].key, slots_[next.slot].value);
      }
    } catch (const std::exception& e) {
      // The player hears only of the first failure in a row; the stored reason is still replaced
      // by the latest one.
      if (problem_.empty())
        report(std::string("progress not saved: ") + e.what() +
                   "; playing on, and trying again at the next save",
               true);
      problem_ = e.what();
      return;
    }
    if (next.record)
      record_slots_[next.slot].unsaved = false;
    else
      slots_[next.slot].unsaved = false;
    unsaved_.erase(unsaved_.begin());
  }
  // Reached only with an empty queue, so the good news waits until every held value is in the
  // store. The problem is cleared first, so a reporter asking save_problem() sees it empty.
  if (!problem_.empty()) {
    problem_.clear();
    report("progress saved again", false);
  }
}

bool Settings::saved(std::string_view key) const {
  auto it = index_.find(key);
  return it != index_.end() && slots_[it->second].present && !slots_[it->second].unsaved;
}

void Settings::report(std::string line, bool trouble) {
  if (reporter_)
    reporter_(line, trouble);
  else
    held_.emplace_back(std::move(line), trouble);
}

void Settings::set_reporter(Reporter reporter) {
  reporter_ = std::move(reporter);
  // Clearing the reporter keeps the held lines for the next one; a real reporter gets them at
  // once, in the order they arose.
  if (!reporter_) return;
  for (auto& [line, trouble] : held_) reporter_(line, trouble);
  held_.clear();
}

void Settings::set(std::string_view key, std::int32_t value) {
  set(resolve(key), value);
}

// ---- records ----------------------------------------------------------------------

Records::Slot Settings::record_slot(std::string_view ns, std::string_view name) {
  // Throws before a slot is added, so a bad name leaves the tables unchanged.
  check_names(ns, name);
  std::string path = path_of(ns, name);
  if (auto it = record_index_.find(path); it != record_index_.end()) return it->second;
  const auto k = static_cast<Records::Slot>(record_slots_.size());
  record_slots_.push_back(RecordSlot{std::string(ns), std::string(name), std::int32_t{0}});
  record_index_.emplace(std::move(path), k);
  return k;
}

const Settings::RecordSlot* Settings::find_record(std::string_view ns,
                                                  std::string_view name) const {
  auto it = record_index_.find(path_of(ns, name));
  // A record that was resolved but never set has a slot, yet counts as absent here. The pointer
  // returned lasts only until a new record grows the vector.
  if (it == record_index_.end() || !record_slots_[it->second].present) return nullptr;
  return &record_slots_[it->second];
}

void Settings::set_record(std::string_view ns, std::string_view name,
                          std::variant<std::int32_t, Bytes> value) {
  const Records::Slot k = record_slot(ns, name);
  RecordSlot& slot = record_slots_[k];
  slot.value = std::move(value);
  slot.present = true;
  // Same rule as for settings: one queue entry per slot, carrying whatever value is newest when it
  // is written.
  if (!slot.unsaved) {
    slot.unsaved = true;
    unsaved_.push_back({true, k});
  }
  save_unsaved();
}

bool Records::has(std::string_view ns, std::string_view name) const {
  return owner_.find_record(ns, name) != nullptr;
}

std::optional<std::int32_t> Records::integer(std::string_view ns, std::string_view name) const {
  const auto* r = owner_.find_record(ns, name);
  if (!r || !std::holds_alternative<std::int32_t>(r->value)) return std::nullopt;
  return std::get<std::int32_t>(r->value);
}

const Bytes* Records::blob(std::string_view ns, std::string_view name) const {
  const auto* r = owner_.find_record(ns, name);
  // get_if gives null when the record holds an integer, so a wrong kind looks the same as an
  // absent record.
  return r ? std::get_if<Bytes>(&r->value) : nullptr;
}

void Records::set_integer(std::string_view ns, std::string_view name, std::int32_t value) {
  owner_.set_record(ns, name, value);
}

void Records::set_blob(std::string_view ns, std::string_view name,
                       std::span<const std::uint8_t> bytes) {
  // Exactly 65536 bytes still fit; one more throws before the record or the store is touched.
  if (bytes.size() > kMaxBlob)
    throw std::invalid_argument("record " + path_of(ns, name) + " of " +
                                std::to_string(bytes.size()) + " bytes is over the " +
                                std::to_string(kMaxBlob) + " a record holds");
  owner_.set_record(ns, name, Bytes(bytes.begin(), bytes.end()));
}

std::vector<std::string> Records::names(std::string_view ns) const {
  std::vector<std::string> out;
  // The trailing slash keeps "stars" from matching "stars2/1". Names come in byte order, so "10"
  // precedes "2".
  const std::string from = std::string(ns) + "/";
  for (auto it = owner_.record_index_.lower_bound(from);
       it != owner_.record_index_.end() && it->first.starts_with(from); ++it)
    if (owner_.record_slots_[it->second].present)
      out.push_back(owner_.record_slots_[it->second].name);
  return out;
}

bool Records::saved(std::string_view ns, std::string_view name) const {
  const auto* r = owner_.find_record(ns, name);
  return r && !r->unsaved;
}

Records::Slot Records::resolve(std::string_view ns, std::string_view name) {
  return owner_.record_slot(ns, name);
}

std::int32_t Records::integer_or(Slot slot, std::int32_t fallback) const {
  // The slot is not range-checked: it must come from resolve() on the same Settings. A record not
  // yet set, or one holding a blob, gives the fallback.
  const auto& r = owner_.record_slots_[slot];
  if (!r.present || !std::holds_alternative<std::int32_t>(r.value)) return fallback;
  return std::get<std::int32_t>(r.value);
}

bool Records::split(std::string_view path, std::string_view* ns, std::string_view* name) {
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return false;
  // Cuts at the first slash: "a/b/c" gives "a" and "b/c", and "stars/" fails for its empty name.
  // The results are views into path, which must outlive them, and they are left untouched on
  // failure.
  const std::string_view n = path.substr(0, slash), m = path.substr(slash + 1);
  if (n.empty() || n.size() > kMaxName || m.empty() || m.size() > kMaxName) return false;
  *ns = n;
  *name = m;
  return true;
}

}  // namespace engine
