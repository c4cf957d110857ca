#pragma once
// The build list and the scene files. Each file is read, parsed and expanded once
// per run; every load builds the scene anew from the form kept in memory.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/scene_builder.h"
#include "platform/core/scene_text.h"

namespace engine {

class Engine;
class Scene;

class SceneCatalog {
 public:
  // Reads `content_dir`/scenes/build.json: [{"name": "MM", "file": "mm.json"}, …].
  explicit SceneCatalog(std::string content_dir);
  ~SceneCatalog();

  int size() const { return static_cast<int>(entries_.size()); }
  int index_of(std::string_view name) const;  // -1 when not listed
  const std::string& name_at(int index) const { return entries_.at(index).name; }
  const std::string& file_at(int index) const { return entries_.at(index).file; }
  const std::string& content_dir() const { return content_dir_; }

  // Builds scene `index`. Any fault of the file, of whatever kind, is a SceneError
  // naming it (object path, field and fault where there are ones).
  std::unique_ptr<Scene> build(Engine& engine, int index);
  // Reads, parses and expands scene `index`'s file now, so that its first build
  // only builds (a start-up reads it while the window opens). Quiet about faults:
  // the build reports them. The catalog must not be used elsewhere meanwhile.
  void prepare(int index) noexcept;
  // The same, from the file (and what it includes) read again from disk; the
  // copy kept for later builds is replaced only when the new one builds.
  std::unique_ptr<Scene> build_from_disk(Engine& engine, int index);

 private:
  struct Entry {
    std::string name;
    std::string file;  // relative to content_dir/scenes
  };
  // A file's document and what building it taught (kept and dropped together:
  // the plan points into the document).
  struct Kept {
    std::unique_ptr<Json> doc;
    std::unique_ptr<ScenePlan> plan;
  };
  Kept& parsed(const std::string& file);
  std::unique_ptr<Json> read(const std::string& file);

  std::string content_dir_;
  std::vector<Entry> entries_;
  std::map<std::string, Kept> parsed_;
};

// Runs on every scene file after its templates are expanded and before it is kept
// (the level files are included this way); throwing SceneError rejects the file.
using SceneFileHook =
    std::function<void(Json& doc, const std::string& content_dir, const std::string& file)>;
bool add_scene_file_hook(SceneFileHook hook);  // at static initialisation
std::vector<SceneFileHook>& scene_file_hooks();

// Reads, parses and expands one scene file: the form a catalog keeps. `file`
// names it in messages.
Json load_scene_document(const std::string& path, const std::string& file);

}  // namespace engine
