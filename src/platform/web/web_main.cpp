// The browser build's entry: the game on the packaged content and the page's data
// folder (mounted from IndexedDB by index.html before this runs). The page passes
// its address's `scene` and `level` (…/?scene=GamePlayParking&level=5) as
// --scene and --level, which open a mode's level as the level grids would.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/level_launch.h"
#include "platform/desktop/desktop_runtime.h"
#include "platform/web/web_page.h"

int main(int argc, char** argv) {
  std::string scene;
  int level = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--scene") scene = argv[i + 1];
    if (flag == "--level") level = std::atoi(argv[i + 1]);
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
  engine::run_in_page(options);
  return 0;
}
