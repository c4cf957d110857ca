#pragma once
// Device and application services: vibration, screen sleep, web links, quitting.
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace engine {

class Log;

enum class SleepTimeout { system, never };

class Device {
 public:
  explicit Device(Log& log) : log_(log) {}
  virtual ~Device() = default;

  void vibrate();
  int vibrations() const { return vibrations_; }

  void set_sleep_timeout(SleepTimeout t);
  SleepTimeout sleep_timeout() const { return sleep_; }

  // Opens only http: and https: addresses (in the system's browser, without a
  // shell); anything else is refused with a log line.
  void open_url(const std::string& url);
  const std::string& last_url() const { return last_url_; }

  void quit();
  bool quit_requested() const { return quit_; }

  // A drive the player asked to keep (the finish panel's Save). `name` is one the
  // game made ("parking-7-20270105-044400.krp"), never outside input. On the
  // desktop it becomes a file in the data folder's replays/ (readable by the player
  // only, never over an existing file); the browser puts it in the page's address.
  // `line` says where it went, or why it could not be kept.
  struct Kept {
    bool ok = false;
    std::string line;
  };
  Kept keep_replay(const std::string& name, std::span<const std::uint8_t> bytes);
  // The data folder kept replays go under; empty: none (a store kept in memory).
  void set_files_dir(std::string dir) { files_dir_ = std::move(dir); }
  const std::string& files_dir() const { return files_dir_; }

 protected:
  virtual void platform_vibrate() {}
  virtual void platform_sleep(SleepTimeout) {}
  virtual bool platform_open_url(const std::string&) { return true; }
  virtual void platform_quit() {}
  // Default: the file under files_dir().
  virtual Kept platform_keep_replay(const std::string& name, std::span<const std::uint8_t> bytes);

 private:
  Log& log_;
  int vibrations_ = 0;
  SleepTimeout sleep_ = SleepTimeout::system;
  std::string last_url_;
  std::string files_dir_;
  bool quit_ = false;
};

}  // namespace engine
