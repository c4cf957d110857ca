/*
 * Builds an engine that runs without a window. It picks the settings store, may wrap it so that
 * writes can be made to fail, hands it to the engine with the content folder and seed, and
 * attaches physics last. Reads pass straight through the wrapper, while each write looks at a flag
 * shared with the caller, so one running engine can meet a full disk and later get past it.
 * Trouble with the store is reported on stderr once the engine exists.
 */
#include "platform/headless/headless_runtime.h"

#include <cstdio>

#include "platform/physics/bullet_world.h"

namespace engine {

namespace {

// The store behind a switch that makes it refuse writes, as a full disk does.
class FillableBacking final : public SettingsBacking {
 public:
  FillableBacking(std::unique_ptr<SettingsBacking> store, std::shared_ptr<const bool> full)
      : store_(std::move(store)), full_(std::move(full)) {}
  std::vector<std::pair<std::string, std::int32_t>> load_all() override {
    return store_->load_all();
  }
  std::vector<std::string> opening_notes() override { return store_->opening_notes(); }
  std::string refused_from_start() override { return store_->refused_from_start(); }
  void write(const std::string& key, std::int32_t value) override {
    // The flag is read at each write, so the caller can flip it mid-run. The throw comes before
    // the store is touched, which keeps its old value.
    if (*full_) throw SettingsError("cannot save setting \"" + key + "\": No space left on device");
    store_->write(key, value);
  }
  std::vector<StoredRecord> load_records() override { return store_->load_records(); }
  void write_record(const StoredRecord& r) override {
    if (*full_)
      throw SettingsError("cannot save record \"" + r.ns + "/" + r.name +
                          "\": No space left on device");
    store_->write_record(r);
  }

 private:
  std::unique_ptr<SettingsBacking> store_;
  std::shared_ptr<const bool> full_;
};

}  // namespace

std::unique_ptr<Engine> make_headless_engine(const HeadlessOptions& options) {
  EngineParts parts;
  std::string moved_aside;
  parts.settings = options.data_dir.empty() ? std::unique_ptr<SettingsBacking>(new MemoryBacking())
                                            : open_settings_store(options.data_dir, &moved_aside);
  // Wraps even when the flag is still false: the store moves into the engine below and could not
  // be wrapped afterwards.
  if (options.disk_full)
    parts.settings =
        std::make_unique<FillableBacking>(std::move(parts.settings), options.disk_full);
  parts.content_dir = options.content_dir.empty() ? default_content_dir() : options.content_dir;
  parts.seed = options.seed;
  auto engine = std::make_unique<Engine>(std::move(parts));
  engine->device().set_files_dir(options.data_dir);
  // The world is made from the engine itself, so this has to follow its construction.
  if (options.physics) engine->set_physics(make_bullet_world(*engine));
  if (!moved_aside.empty()) {
    const std::string line =
        "settings file was damaged; kept it as " + moved_aside + " and started with fresh settings";
    engine->log().write(line);
    std::fprintf(stderr, "kerbside: %s\n", line.c_str());
  }
  // Told on screen and in the log already; a run on a terminal hears of it too.
  if (const std::string& why = engine->settings().save_problem(); !why.empty())
    std::fprintf(stderr, "kerbside: progress not saved: %s; playing on in memory\n", why.c_str());
  return engine;
}

}  // namespace engine
