#pragma once
// Where a frame of the interface differs from the one before: a hovered tile, a
// pressed button, a caption that changed. The kept picture is then redrawn only
// there rather than everywhere.
#include <glm/glm.hpp>

#include "platform/ui/ui_frame.h"

namespace engine {

// True when `after` is `before` run for run (the same widgets drawn the same way,
// in the same window, with the same atlases), with `area` (x0, y0, x1, y1 in
// window pixels) then holding every pixel whose drawing changed: the bounds, old
// and new, of each run whose vertices differ (empty, x1 < x0, when none do).
// False when a widget came or went, so only a whole redraw will do.
bool changed_area(const UiFrame& before, const UiFrame& after, glm::vec4* area);

}  // namespace engine
