#pragma once
// The level designer's reload: the running scene read again from disk, the level
// files it includes with it, and started again from them, each camera keeping its
// view. A file that does not load leaves the running level as it is and says why
// in one line, on screen (the engine's notice) and in the log. While a launch
// holds scene rebuilds (Engine::hold_rebuilds) the reload waits for it to end and
// then reloads the scene it opened; false then, and for a file that did not load.
#include "platform/core/engine.h"

namespace engine {

bool reload_from_disk(Engine& engine);

}  // namespace engine
