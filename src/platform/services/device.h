#pragma once
// Device and application services: vibration, screen sleep, web links, quitting.
#include <string>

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

 protected:
  virtual void platform_vibrate() {}
  virtual void platform_sleep(SleepTimeout) {}
  virtual bool platform_open_url(const std::string&) { return true; }
  virtual void platform_quit() {}

 private:
  Log& log_;
  int vibrations_ = 0;
  SleepTimeout sleep_ = SleepTimeout::system;
  std::string last_url_;
  bool quit_ = false;
};

}  // namespace engine
