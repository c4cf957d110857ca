/*
 * Turns the game's service calls into recorded state first and platform work second. An ad request
 * is logged in order, updates a banner flag or goes through the interstitial timing rules, and
 * then reaches the ad hook. Device calls likewise note what was asked before a virtual function
 * does the system's part. Replay names are checked before a platform sees them, and the random
 * helper depends on nothing else here.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/services/ads.h"
#include "platform/services/device.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace engine {

void Log::write(std::string_view line) {
  lines_.emplace_back(line);
  // A string_view need not end in a zero byte, so the length is passed to the format explicitly.
  if (echo_) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void Log::error(std::string_view line) {
  write("error: " + std::string(line));
}

const char* ad_call_name(AdCall call) {
  switch (call) {
    case AdCall::show_top_left:
      return "show-top-left";
    case AdCall::show_top_right:
      return "show-top-right";
    case AdCall::show_bottom_left:
      return "show-bottom-left";
    case AdCall::hide_top_left:
      return "hide-top-left";
    case AdCall::hide_top_right:
      return "hide-top-right";
    case AdCall::hide_bottom_left:
      return "hide-bottom-left";
    case AdCall::interstitial:
      return "interstitial";
  }
  return "?";
}

void Ads::request(AdCall call) {
  calls_.push_back(call);
  switch (call) {
    case AdCall::show_top_left:
      top_left_ = true;
      break;
    case AdCall::show_top_right:
      top_right_ = true;
      break;
    case AdCall::show_bottom_left:
      bottom_left_ = true;
      break;
    case AdCall::hide_top_left:
      top_left_ = false;
      break;
    case AdCall::hide_top_right:
      top_right_ = false;
      break;
    case AdCall::hide_bottom_left:
      bottom_left_ = false;
      break;
    case AdCall::interstitial:
      ++interstitials_;
      interstitial_asked();
      break;
  }
  // Runs for every request, even an interstitial the display rules just held back, and after the
  // flags above are up to date.
  on_request(call);
}

bool Ads::cap_allows() const {
  // With the default pacing nothing shows before 180 s; after one shown at 200 s the next is
  // allowed from 380 s.
  if (played_ < pacing_.first_after) return false;
  return !last_shown_ || played_ - *last_shown_ >= pacing_.gap;
}

void Ads::show() {
  ++shown_;
  last_shown_ = played_;
}

void Ads::interstitial_asked() {
  switch (moment_) {
    case AdMoment::pause: {
      const bool again = last_pause_ && played_ - *last_pause_ < pacing_.pause_gap;
      // Noted even when nothing is shown, so the gap runs from the latest pause: with pauses at
      // 200, 250 and 300 s, the third is still refused, being 50 s after the second.
      last_pause_ = played_;
      if (!again && cap_allows()) show();
      break;
    }
    case AdMoment::result:
      // Over the moment itself never: it waits for the panel. One that could not be
      // shown then anyway is not kept.
      if (cap_allows()) held_ = Held{};
      break;
    case AdMoment::other:
      if (cap_allows()) show();
      break;
  }
}

void Ads::result_panel_up() {
  // A repeated call leaves the first due time alone. A panel up at 400 s makes the ad due at 401.5
  // s by default.
  if (held_ && !held_->due) held_->due = played_ + pacing_.after_panel;
}

void Ads::advance(double real_seconds) {
  played_ += real_seconds;
  if (held_ && held_->due && played_ >= *held_->due) {
    held_.reset();
    // The cap is checked again because another interstitial may have been shown during the wait;
    // if so, the held one is dropped, not delayed further.
    if (cap_allows()) show();
  }
}

void Device::vibrate() {
  ++vibrations_;
  platform_vibrate();
}

void Device::set_sleep_timeout(SleepTimeout t) {
  sleep_ = t;
  platform_sleep(t);
}

void Device::open_url(const std::string& url) {
  // Only web addresses: a file: or custom-scheme link could start a program.
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  // The scheme test is case-sensitive, and a space or control character anywhere in the address
  // also refuses it.
  bool clean = web;
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) clean = false;
  if (!clean) {
    log_.write("refused to open \"" + url + "\": only http and https addresses are opened");
    return;
  }
  // Set before the platform tries, so it holds the last accepted address even if opening it
  // failed.
  last_url_ = url;
  if (!platform_open_url(url)) log_.write("could not open " + url);
}

namespace {

// A name the game made: letters, digits, '-', '_' and '.', not starting with a dot,
// so it can only ever name a file inside the folder.
bool plain_file_name(const std::string& name) {
  if (name.empty() || name.size() > 96 || name[0] == '.') return false;
  // The character is unsigned because isalnum is undefined for negative values other than EOF.
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

}  // namespace

Device::Kept Device::keep_replay(const std::string& name, std::span<const std::uint8_t> bytes) {
  // A rejected name returns here without reaching the platform or the log; the caller gets the
  // reason in the line.
  if (!plain_file_name(name)) return {false, "cannot keep the drive as \"" + name + "\""};
  Kept kept = platform_keep_replay(name, bytes);
  log_.write(kept.ok ? "replay kept: " + kept.line : "replay not kept: " + kept.line);
  return kept;
}

Device::Kept Device::platform_keep_replay(const std::string& name,
                                          std::span<const std::uint8_t> bytes) {
  if (files_dir_.empty()) return {false, "the game has no data folder to keep it in"};
  const std::string dir = files_dir_ + "/replays";
  // The player's own: the folder and the file are readable by nobody else.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return {false, "cannot make " + dir + ": " + std::strerror(errno)};
  struct stat st {};
  // mkdir also reports EEXIST for a plain file or a link, so the type is checked. lstat does not
  // follow links, so a link to a folder is refused too.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return {false, dir + " is not a folder"};
  // Never over another file: a second Save within the second gets "-2", and so on.
  const std::size_t dot = name.rfind('.');
  // Splits at the last dot to put the number before the extension: a taken "run.krp" leads to
  // "run-2.krp".
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  std::string path;
  int fd = -1;
  for (int n = 1; n <= 99 && fd < 0; ++n) {
    path = dir + "/" + (n == 1 ? name : stem + "-" + std::to_string(n) + ext);
    // O_EXCL makes the existence test and the creation one step, so no other process can slip a
    // file in between. Only EEXIST moves on to the next number.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {false, "cannot write " + path + ": " + std::strerror(errno)};
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the loop resumes from what is done; an
    // interrupted call is simply repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Picked up before close, which may change errno. Close is checked as well, since some file
  // systems report a failed write only then.
  const int write_error = done == bytes.size() ? 0 : (errno ? errno : ENOSPC);
  const bool closed = ::close(fd) == 0;
  if (write_error || !closed) {
    const std::string why = std::strerror(write_error ? write_error : errno);
    ::unlink(path.c_str());  // no half a replay left behind to be mistaken for one
    return {false, "cannot write " + path + ": " + why};
  }
  return {true, path};
}

void Device::quit() {
  quit_ = true;
  platform_quit();
}

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened to 64 bits before subtracting, as hi - lo can overflow an int: the full int range
  // gives 4294967295.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do r = gen_();
  while (r >= limit);
  return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

}  // namespace engine
