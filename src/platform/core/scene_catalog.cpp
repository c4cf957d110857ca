/*
 * Turns the build list and the scene files into live scenes. The constructor checks the whole
 * list; build and prepare then take a file's document from parsed_, and on a miss the file is
 * read, expanded, passed through the hooks and kept with an empty plan. build hands document and
 * plan to build_expanded_scene, while build_from_disk goes round the kept copy. Hooks have to be
 * registered before a file is read, since a kept document does not pass through them again.
 */
#include "platform/core/scene_catalog.h"

#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/scene.h"
#include "platform/core/scene_plan.h"
#include "platform/core/scene_template.h"

namespace engine {

namespace {

// Any fault that is not already a SceneError still names the file.
template <class F>
auto naming_file(const std::string& file, F&& f) {
  try {
    return f();
  } catch (const SceneError&) {
    throw;
  } catch (const std::exception& e) {
    throw SceneError(file + ": " + e.what());
  }
}

}  // namespace

namespace {

// Whether the text may hold a template: a file that never spells "repeat" (nor
// escapes a character, as a key could be spelt) has none to expand.
bool may_hold_templates(const std::string& text) {
  return text.find("repeat") != std::string::npos || text.find("\\u") != std::string::npos;
}

}  // namespace

Json load_scene_document(const std::string& path, const std::string& file) {
  return naming_file(file, [&] {
    const std::string text = read_scene_file(path);
    Json doc = parse_scene_text(text, file);
    if (may_hold_templates(text)) expand_templates(doc, file);
    return doc;
  });
}

std::vector<SceneFileHook>& scene_file_hooks() {
  // Local to the function, so that it exists by the time a hook is added during static
  // initialisation, whichever source file comes first.
  static std::vector<SceneFileHook> hooks;
  return hooks;
}

bool add_scene_file_hook(SceneFileHook hook) {
  scene_file_hooks().push_back(std::move(hook));
  return true;
}

SceneCatalog::SceneCatalog(std::string content_dir) : content_dir_(std::move(content_dir)) {
  const std::string list = content_dir_ + "/scenes/build.json";
  const Json doc = parse_scene_text(read_scene_file(list), list);
  if (!doc.is_array()) throw SceneError(list + ": expected a list of {\"name\", \"file\"}");
  std::set<std::string> names;
  for (auto& e : doc) {
    if (!e.is_object() || !e.contains("name") || !e.contains("file") || !e["name"].is_string() ||
        !e["file"].is_string())
      throw SceneError(list + ": every entry needs a \"name\" and a \"file\"");
    const std::string file = e["file"].get<std::string>();
    if (file.find("..") != std::string::npos || file.starts_with("/"))
      throw SceneError(list + ": scene file \"" + file + "\" must lie inside scenes/");
    // index_of stops at the first match, so a second scene of this name could not be found by it.
    if (!names.insert(e["name"].get<std::string>()).second)
      throw SceneError(list + ": scene \"" + e["name"].get<std::string>() + "\" listed twice");
    entries_.push_back({e["name"].get<std::string>(), file});
  }
}

// Defined here, where ScenePlan is complete: the unique_ptr in Kept needs that to delete it.
SceneCatalog::~SceneCatalog() = default;

int SceneCatalog::index_of(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<Json> SceneCatalog::read(const std::string& file) {
  auto doc = std::make_unique<Json>(load_scene_document(content_dir_ + "/scenes/" + file, file));
  naming_file(file, [&] {
    for (auto& hook : scene_file_hooks()) hook(*doc, content_dir_, file);
  });
  return doc;
}

SceneCatalog::Kept& SceneCatalog::parsed(const std::string& file) {
  // A failed read leaves an empty slot behind, which the check below treats as not read. The
  // reference stays valid as other files are added, for a map does not move its elements.
  Kept& slot = parsed_[file];
  // Cached only once whole: a file that fails is read again on the next load.
  if (!slot.doc) {
    slot.doc = read(file);
    slot.plan = std::make_unique<ScenePlan>();
  }
  return slot;
}

void SceneCatalog::prepare(int index) noexcept {
  if (index < 0 || index >= size()) return;
  try {
    parsed(entries_[index].file);
  } catch (...) {
    // Not kept: the build reads the file again and says what is wrong.
  }
}

std::unique_ptr<Scene> SceneCatalog::build_from_disk(Engine& engine, int index) {
  if (index < 0 || index >= size())
    throw SceneError("no scene with build index " + std::to_string(index));
  const Entry& e = entries_[index];
  Kept fresh{read(e.file), std::make_unique<ScenePlan>()};
  auto scene = build_expanded_scene(engine, *fresh.doc, e.file, e.name, index, fresh.plan.get());
  // Moving the pointers leaves the document at its address, so what the plan points to stays
  // valid.
  parsed_[e.file] = std::move(fresh);
  return scene;
}

std::unique_ptr<Scene> SceneCatalog::build(Engine& engine, int index) {
  if (index < 0 || index >= size())
    throw SceneError("no scene with build index " + std::to_string(index));
  const Entry& e = entries_[index];
  Kept& kept = parsed(e.file);
  return build_expanded_scene(engine, *kept.doc, e.file, e.name, index, kept.plan.get());
}

}  // namespace engine
