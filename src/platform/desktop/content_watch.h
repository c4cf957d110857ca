#pragma once
// Notices a level or scene file changed on disk, so a designer sees an edit in the
// running level without pressing anything: looks at the files' times twice a
// second (a cheap scan of a hundred-odd files), on the window's real clock.
#include <filesystem>
#include <string>

namespace engine {

class ContentWatch {
 public:
  explicit ContentWatch(std::string content_dir);
  // True once after a file under levels/ or scenes/ was written, added or removed.
  bool changed(double now_seconds);

 private:
  std::filesystem::file_time_type latest() const;
  std::string dir_;
  std::filesystem::file_time_type seen_;
  std::size_t count_ = 0;
  double next_look_ = 0.0;
  mutable std::size_t counted_ = 0;
};

}  // namespace engine
