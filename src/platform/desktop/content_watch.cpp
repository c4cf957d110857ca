#include "platform/desktop/content_watch.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// FNV-1a over a few words at a time.
void mix(std::uint64_t& h, std::uint64_t v) {
  for (int i = 0; i < 8; ++i, v >>= 8) {
    h ^= v & 0xffu;
    h *= 1099511628211ull;
  }
}

}  // namespace

ContentWatch::ContentWatch(std::string content_dir) : dir_(std::move(content_dir)) {
  seen_ = fingerprint();
}

// One number for every file's name, inode, size and time. The file times are
// taken as the system keeps them (seconds and nanoseconds), not through the
// library's file clock, whose epoch is no concern of a comparison like this.
std::uint64_t ContentWatch::fingerprint() const {
  std::uint64_t h = 1469598103934665603ull;
  for (const char* sub : {"levels", "scenes"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(fs::path(dir_) / sub, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string& path = it->path().native();
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
      }
      mix(h, static_cast<std::uint64_t>(st.st_ino));
      mix(h, static_cast<std::uint64_t>(st.st_size));
      mix(h, static_cast<std::uint64_t>(st.st_mtim.tv_sec));
      mix(h, static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
    }
  }
  return h;
}

bool ContentWatch::changed(double now_seconds) {
  if (now_seconds < next_look_) return false;
  next_look_ = now_seconds + 0.5;
  const std::uint64_t f = fingerprint();
  if (f == seen_) return false;
  seen_ = f;
  return true;
}

}  // namespace engine
