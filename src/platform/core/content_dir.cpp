#include "platform/core/content_dir.h"

#include <cstdlib>
#include <filesystem>

namespace engine {

std::string default_content_dir() {
  if (const char* env = std::getenv("KERBSIDE_CONTENT_DIR"); env && *env) return env;
  // Beside the binary when installed, else the source tree it was built from.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / "content";
    if (std::filesystem::exists(beside / "scenes" / "build.json", ec)) return beside.string();
  }
  return std::string(KERBSIDE_SOURCE_DIR) + "/content";
}

}  // namespace engine
