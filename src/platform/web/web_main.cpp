// The browser build's entry: the game from its first scene, on the packaged content
// and the page's data folder (mounted from IndexedDB by index.html before this runs).
#include <string>

#include "platform/desktop/desktop_runtime.h"

int main(int argc, char** argv) {
  engine::DesktopOptions options;
  options.content_dir = "/content";
  options.data_dir = "/data";
  // The page passes the start scene from its address (…/index.html?scene=NAME).
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--scene") options.scene = argv[i + 1];
  engine::run_in_page(options);
  return 0;
}
