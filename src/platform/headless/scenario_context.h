#pragma once
// What a scenario command works on: the game it drives, the scene it looks into,
// and the ways a line names objects and components. Commands and expectations
// are small handlers in tables (platform/scenario/scenario_commands.h); they fail a line through
// `scenario_fail`, which the runner reports with FILE:LINE.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/headless/scenario_runner.h"
#include "platform/scenario/scenario_commands.h"  // scenario_fail

namespace engine {

struct StaticInfo;
class Scene;

class TempDir;

class ScenarioContext {
 public:
  ScenarioContext(std::string file, const ScenarioOptions& options);
  ~ScenarioContext();

  const std::string& file() const { return file_; }
  const ScenarioOptions& options() const { return opt_; }

  // The game, started on first use with the content, seed and physics chosen so far.
  Engine& eng();
  bool started() const { return engine_ != nullptr; }
  Scene& scene();  // fails the line when none is loaded

  void run_frames(std::int64_t n);
  // Counts `n` frames a command is about to run against the run's frame budget
  // (fails the line past it); run_frames does this itself.
  void reserve_frames(std::int64_t n);

  // References: a path from the scene root, or @Type, @Type#N, @Type.field, @Type.field[i].
  GameObject& ref(const std::string& r);
  // The other side of a contact: REF, or tag:TAG for a passing object with that tag
  // (removed again by `end_contact`).
  GameObject& contact_other(const std::string& r);
  void end_contact();
  std::vector<Component*> components_of(const std::string& type_name);
  Component& component_named(const std::string& name);      // Type or Type#N
  const StaticInfo& static_field(const std::string& name);  // Type.field
  GameObject& spawn(const std::string& name, const std::string& tag);

  template <class T>
  T& component_on(GameObject& o, const char* what) {
    T* c = o.get<T>();
    if (!c) scenario_fail(std::string("a ") + what + " on " + o.path(), "none");
    return *c;
  }

  // Settings chosen before the game starts.
  std::string content_dir;
  std::uint64_t seed = 0;
  bool physics = false;
  // `set diskfull true` makes every settings write fail from then on.
  std::shared_ptr<bool> disk_full = std::make_shared<bool>(false);

  // What a command leaves for later lines to check (the last autopilot run).
  std::map<std::string, std::string> results;
  // Where each object stood when the last `scene` line loaded its scene (the
  // scene file's place: set-up at start comes after), by path.
  std::map<std::string, glm::vec3> loaded_at;

  // How far `expect ads` and `expect log` have read.
  std::size_t ads_seen = 0;
  int interstitials_seen = 0;  // …and `expect interstitials`
  std::size_t log_seen = 0;

 private:
  Component& one_component(const std::string& type_name);

  std::string file_;
  const ScenarioOptions& opt_;
  std::unique_ptr<TempDir> temp_;
  std::unique_ptr<Engine> engine_;
  GameObject* transient_ = nullptr;
  std::int64_t frames_run_ = 0;
};

}  // namespace engine
