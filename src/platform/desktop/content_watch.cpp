/*
 * Remembers the newest write time and the number of regular files under two folders, and reports a
 * change when a later look finds either different. The constructor takes the first look.
 */
#include "platform/desktop/content_watch.h"

#include <system_error>

namespace engine {

namespace fs = std::filesystem;

ContentWatch::ContentWatch(std::string content_dir) : dir_(std::move(content_dir)) {
  seen_ = latest();
  count_ = counted_;
}

fs::file_time_type ContentWatch::latest() const {
  fs::file_time_type newest{};
  counted_ = 0;
  for (const char* sub : {"levels", "scenes"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(fs::path(dir_) / sub, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      ++counted_;
      const auto t = it->last_write_time(ec);
      if (!ec && t > newest) newest = t;
    }
  }
  return newest;
}

bool ContentWatch::changed(double now_seconds) {
  if (now_seconds < next_look_) return false;
  next_look_ = now_seconds + 0.5;
  const fs::file_time_type t = latest();
  // The count catches a removed file, or an added one with an old time: neither need move the
  // newest time.
  if (t == seen_ && counted_ == count_) return false;
  seen_ = t;
  count_ = counted_;
  return true;
}

}  // namespace engine
