#pragma once
// Reading scene files as text: the file itself, and the JSON in it, with line and
// column in every message and nesting held to kMaxJsonDepth.
#include <string>

#include "platform/core/registry.h"

namespace engine {

// The whole file; SceneError naming `path` when it cannot be read or is not a
// regular file (a FIFO or a device would block or never end).
std::string read_scene_file(const std::string& path);

// Parses scene JSON text; SceneError naming `file`, line and column on any fault.
Json parse_scene_text(const std::string& text, const std::string& file);

}  // namespace engine
