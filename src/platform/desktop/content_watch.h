#pragma once
// Notices a level or scene file changed on disk, so a designer sees an edit in the
// running level without pressing anything: looks at the files twice a second (a
// cheap scan of a hundred-odd files), on the window's real clock. A file counts as
// changed when its time, size or inode moved: an edit in place, a save by rename
// (a new file under the old name), a file added or removed.
#include <cstdint>
#include <string>

namespace engine {

class ContentWatch {
 public:
  explicit ContentWatch(std::string content_dir);
  // True once after a file under levels/ or scenes/ was written, added or removed.
  bool changed(double now_seconds);

 private:
  std::uint64_t fingerprint() const;
  std::string dir_;
  std::uint64_t seen_ = 0;
  double next_look_ = 0.0;
};

}  // namespace engine
