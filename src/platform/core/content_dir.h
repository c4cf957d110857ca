#pragma once
// Where the game's content lives when no --content is given: $KERBSIDE_CONTENT_DIR,
// else a content folder beside the binary (installed), else the source tree the
// binary was built from.
#include <string>

namespace engine {

std::string default_content_dir();

}  // namespace engine
