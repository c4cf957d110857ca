// The browser build's entry: the game on the packaged content and the page's data
// folder (mounted from IndexedDB by index.html before this runs). The page passes
// its address's `scene` and `level` (…/?scene=GamePlayParking&level=5) as
// --scene and --level, which open a mode's level as the level grids would, and a
// `#replay=TEXT` link as --replay-link TEXT, which plays that drive as
// `kerbside --replay FILE` does in the window.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/level_launch.h"
#include "app/replay_file.h"
#include "platform/core/engine.h"
#include "platform/desktop/desktop_runtime.h"
#include "platform/services/settings.h"
#include "platform/web/web_page.h"
#include "state/replays.h"

namespace {

// "replay-link NAME": the level's best drive kept in the records, as the text of a
// `#replay=` link.
std::string page_command(engine::Engine& eng, const std::string& line) {
  const std::string prefix = "replay-link ";
  if (line.rfind(prefix, 0) != 0) return "";
  const engine::Bytes* bytes =
      eng.records().blob(kerbside::replays::kRecords, line.substr(prefix.size()));
  return bytes ? engine::to_base64url(*bytes) : "absent";
}

}  // namespace

int main(int argc, char** argv) {
  std::string scene, link;
  bool has_link = false;
  int level = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--scene") scene = argv[i + 1];
    if (flag == "--level") level = std::atoi(argv[i + 1]);
    if (flag == "--replay-link") {
      link = argv[i + 1];
      has_link = true;
    }
  }
  kerbside::LevelLaunch launch;
  std::string error;
  if (!kerbside::plan_launch(scene, level, &launch, &error)) {
    engine::web::show_error(error);
    return 0;
  }
  kerbside::hand_over_level(launch);
  engine::DesktopOptions options;
  options.scene = launch.scene;
  options.content_dir = "/content";
  options.data_dir = "/data";
  options.command = page_command;
  if (has_link) {
    std::string why;
    const std::optional<engine::Replay> watch =
        kerbside::replay_link_to_watch(link, options.content_dir, &why);
    if (watch) {
      options.scene = watch->scene;
      options.on_start = [watch](engine::Engine& e) { kerbside::arm_replay(e, *watch); };
    } else {
      // A refused link plays nothing: the game opens as it would without one.
      engine::web::show_problem("replay link: " + why);
    }
  }
  engine::run_in_page(options);
  return 0;
}
