/*
 * Reads, writes and removes small files in one per-user folder, which is looked up afresh on each
 * call. With no folder known, reads report a miss and writes and removals do nothing. File errors
 * are reported as false or dropped, so a caller can always fall back to rebuilding.
 */
#include "platform/render/disk_cache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace engine {

namespace fs = std::filesystem;

fs::path cache_dir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative path would depend on the working directory, so it is passed over for HOME.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "kerbside";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".cache" / "kerbside";
  return {};
}

std::string cache_key(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Unsigned, so a byte above 127 is not sign-extended into the upper bits of the hash.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen padded hex digits and the terminator, so names have one length.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

bool read_cached(const std::string& name, std::vector<char>* bytes) {
  const fs::path dir = cache_dir();
  if (dir.empty()) return false;
  // In one read: a start reads a megabyte or two of these.
  std::ifstream in(dir / name, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // The stream was opened at its end, so the position is the file's size; -1 means failure.
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes->resize(static_cast<std::size_t>(size));
  in.seekg(0);
  // A short read gives false, but bytes has already been resized by then.
  return static_cast<bool>(in.read(bytes->data(), size));
}

void write_cached(const std::string& name, const std::vector<char>& bytes) {
  const fs::path dir = cache_dir();
  if (dir.empty()) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return;
  const fs::path file = dir / name;
  // In the same folder, so the rename stays on one file system; the process id keeps two games'
  // temporaries apart.
  const fs::path temp = file.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) fs::remove(temp, ec);
}

void drop_cached(const std::string& name) {
  const fs::path dir = cache_dir();
  if (dir.empty()) return;
  std::error_code ec;
  fs::remove(dir / name, ec);
}

}  // namespace engine
