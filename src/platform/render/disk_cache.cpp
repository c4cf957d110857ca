/*
 * Stores small files in a per-user folder and hands their bytes back only if they verify.
 * write_cached frames the bytes with a header, fills a temporary file and renames it; read_cached
 * loads the file, and unframe_cached checks and strips the header, with drop_cached removing what
 * fails. check_cache_folders belongs before the first write, since it sets the flag that makes
 * write_cached return at once. Failures end in a return value or one stderr line, not in an
 * exception of this code's own.
 */
#include "platform/render/disk_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'K', 'S', 'C', '1'};
// 4 + 4 + 8 + 8 = 24 bytes, so the payload starts at offset 24. The framing functions below write
// these offsets out as numbers, so a change here has to reach them too.
constexpr std::size_t kHeader = sizeof kMagic + 4 + 8 + 8;  // magic, 0, length, checksum
constexpr std::uint64_t kMaxFile = 256ull << 20;            // far above any real entry
// Room a cache folder must have: the driver maps its index and writes entries of
// up to a few hundred kilobytes; less than this and a start is better off without.
constexpr std::uint64_t kRoomNeeded = 32ull << 20;

// Set by check_cache_folders and read by write_cached. Reads ignore it, so entries already in a
// folder that is full still serve.
std::atomic<bool> writes_off{false};

// One line per file and fault, however often it is asked for.
void tell_once(const std::string& line) {
  // The whole line is the key: the same file failing for another reason is reported again. The
  // lock lets several threads report at once.
  static std::mutex m;
  static std::set<std::string> told;
  std::lock_guard lock(m);
  if (told.insert(line).second) std::fprintf(stderr, "kerbside: cache: %s\n", line.c_str());
}

// Eight bytes at a time: a start reads a megabyte or two of these.
std::uint64_t checksum(const char* p, std::size_t n) {
  // The length goes into the seed. For 20 bytes the first loop takes two words and the second the
  // last four bytes singly. Words are read in the machine's byte order, and changing any step
  // makes every stored file fail its check.
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3ull;
  return h ^ (h >> 32);
}

// Closes the descriptor on every way out of a function. A negative value means there is nothing to
// close, which write_cached uses after closing by itself.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

fs::path cache_dir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is passed over for HOME, so the folder does not depend on the
  // working directory.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "kerbside";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".cache" / "kerbside";
  return {};
}

std::string cache_key(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminator; padding with zeros keeps every name the same width.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// A payload of 100 bytes becomes a file of 124: the length 100 at offset 8, the checksum at 16,
// the payload from 24. An empty payload gives a bare header, which still verifies.
std::vector<char> frame_cached(const std::vector<char>& payload) {
  std::vector<char> file(kHeader + payload.size());
  const std::uint32_t zero = 0;
  const std::uint64_t length = payload.size(), sum = checksum(payload.data(), payload.size());
  std::memcpy(file.data(), kMagic, sizeof kMagic);
  std::memcpy(file.data() + 4, &zero, sizeof zero);
  std::memcpy(file.data() + 8, &length, sizeof length);
  std::memcpy(file.data() + 16, &sum, sizeof sum);
  if (!payload.empty()) std::memcpy(file.data() + kHeader, payload.data(), payload.size());
  return file;
}

bool unframe_cached(const std::vector<char>& file, std::vector<char>* payload) {
  // The size test comes first because the copies below read the full header.
  if (file.size() < kHeader || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return false;
  std::uint32_t zero = 0;
  std::uint64_t length = 0, sum = 0;
  std::memcpy(&zero, file.data() + 4, sizeof zero);
  std::memcpy(&length, file.data() + 8, sizeof length);
  std::memcpy(&sum, file.data() + 16, sizeof sum);
  // The exact match catches a file cut short as well as one with bytes added. `payload` is written
  // only after the checksum agrees, so a false return leaves it as it was.
  if (zero != 0 || length != file.size() - kHeader) return false;
  if (checksum(file.data() + kHeader, file.size() - kHeader) != sum) return false;
  payload->assign(file.begin() + static_cast<std::ptrdiff_t>(kHeader), file.end());
  return true;
}

bool read_cached(const std::string& name, std::vector<char>* bytes) {
  const fs::path dir = cache_dir();
  if (dir.empty()) return false;
  const std::string path = (dir / name).string();
  // Never blocking: a FIFO in a file's place would hold the start forever.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) {
    // A missing file is the ordinary case on a first start and is not reported.
    if (errno != ENOENT) tell_once("cannot read " + path + " (" + std::strerror(errno) + ")");
    return false;
  }
  struct stat st {};
  // Asks about the opened descriptor rather than the path, so what is checked is what gets read.
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    tell_once("skipped " + path + ": not a regular file");
    return false;
  }
  // Tested before the buffer is allocated, so a huge file cannot claim that much memory.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFile || st.st_size < 0) {
    tell_once("skipped " + path + ": too large to be ours");
    drop_cached(name);
    return false;
  }
  std::vector<char> file(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // read may return less than asked, or be interrupted by a signal, so it repeats until the buffer
  // is full. If the file ends early, the buffer is cut to what came and the length check rejects
  // it.
  while (got < file.size()) {
    const ssize_t n = ::read(f.fd, file.data() + got, file.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      tell_once("cannot read " + path + " (" + std::strerror(errno) + ")");
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  file.resize(got);
  if (!unframe_cached(file, bytes)) {
    tell_once("dropped " + path + ": damaged or not ours; it is made again");
    drop_cached(name);
    return false;
  }
  return true;
}

void write_cached(const std::string& name, const std::vector<char>& bytes) {
  if (writes_off) return;
  const fs::path dir = cache_dir();
  if (dir.empty()) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    tell_once("cannot write in " + dir.string() + " (" + ec.message() + ")");
    return;
  }
  const fs::path file = dir / name;
  // In the same folder, because rename replaces a file in one step only within a filesystem. The
  // process id keeps two running games off each other's temporary file.
  const std::string temp = file.string() + ".tmp" + std::to_string(::getpid());
  const std::vector<char> framed = frame_cached(bytes);
  // The error number is passed in before unlink runs, as unlink may change errno.
  auto refused = [&](int err) {
    ::unlink(temp.c_str());
    tell_once("cannot write " + file.string() + " (" + std::strerror(err) + ")");
  };
  {
    Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (f.fd < 0) return refused(errno);
    std::size_t put = 0;
    while (put < framed.size()) {
      const ssize_t n = ::write(f.fd, framed.data() + put, framed.size() - put);
      if (n < 0 && errno == EINTR) continue;
      // A write that takes nothing counts as a full disk; retrying it could loop forever.
      if (n <= 0) return refused(n < 0 ? errno : ENOSPC);
      put += static_cast<std::size_t>(n);
    }
    // Closed by hand because some filesystems report a failed write only here. The descriptor is
    // then set to -1 so that Fd does not close the number again, when it may already belong to
    // another file.
    if (::close(f.fd) != 0) {
      f.fd = -1;
      return refused(errno);
    }
    f.fd = -1;
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) refused(errno);
}

void drop_cached(const std::string& name) {
  const fs::path dir = cache_dir();
  if (dir.empty()) return;
  // Only a file: a directory in its place stays (and is skipped) rather than emptied.
  ::unlink((dir / name).c_str());
}

namespace {

bool turned_off(const char* var) {
  const char* v = std::getenv(var);
  if (!v) return false;
  const std::string s = v;
  return s == "1" || s == "true" || s == "yes";
}

// Why `dir` (made as needed) cannot take a cache's writes; empty when it can.
std::string refusal(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return ec.message();
  struct statvfs vfs {};
  if (::statvfs(dir.c_str(), &vfs) != 0) return std::strerror(errno);
  if (vfs.f_flag & ST_RDONLY) return std::strerror(EROFS);
  // Counts the blocks open to ordinary users. 5000 blocks of 4096 bytes are 20000 KB, below the 32
  // MB needed, so the folder is refused.
  const std::uint64_t room = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (room < kRoomNeeded)
    return "only " + std::to_string(room >> 10) + " KB free, less than " +
           std::to_string(kRoomNeeded >> 20) + " MB";
  // A real write: permission bits, quotas and an inode table can each refuse it.
  const std::string probe = (dir / (".probe" + std::to_string(::getpid()))).string();
  Fd f{::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (f.fd < 0) return std::strerror(errno);
  // Creating an empty file can succeed where storing data fails, so a block is written too, and a
  // short write counts as failure.
  char block[4096] = {};
  const bool wrote = ::write(f.fd, block, sizeof block) == static_cast<ssize_t>(sizeof block);
  // Saved before unlink can overwrite it.
  const int err = errno;
  ::unlink(probe.c_str());
  return wrote ? std::string() : std::strerror(err ? err : ENOSPC);
}

}  // namespace

std::string check_cache_folders() {
  std::string told;
  const fs::path own = cache_dir();
  if (!own.empty())
    if (const std::string why = refusal(own); !why.empty()) {
      // The check goes on after this: the driver's folder may be elsewhere and is judged
      // separately.
      writes_off = true;
      told = "cache folder " + own.string() + " cannot be used (" + why + "); starting without it";
    }
  if (turned_off("MESA_SHADER_CACHE_DISABLE") || turned_off("MESA_GLSL_CACHE_DISABLE")) return told;
  // Where Mesa keeps its cache: MESA_SHADER_CACHE_DIR, else beside ours.
  fs::path driver;
  if (const char* d = std::getenv("MESA_SHADER_CACHE_DIR"); d && *d)
    driver = d;
  else if (!own.empty())
    driver = own.parent_path() / "mesa_shader_cache";
  if (driver.empty()) return told;
  // The variable set here reaches the driver only if the driver has not read its environment yet,
  // hence the call before the window opens.
  if (const std::string why = refusal(driver); !why.empty()) {
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (!told.empty()) told += "; ";
    told += "the driver's shader cache folder " + driver.string() + " cannot be used (" + why +
            "); starting with that cache off";
  }
  return told;
}

}  // namespace engine
