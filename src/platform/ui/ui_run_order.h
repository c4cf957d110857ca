#pragma once
// Fewer program changes for the same picture. A software rasteriser pays far more
// for a change of program (or atlas) than for the few pixels of a widget's part,
// and a screen of tiles alternates body, corners and caption for every tile. A run
// is moved back to join an earlier run of the same program and texture when
// nothing drawn between them overlaps it, so every pixel still receives its
// blends in the same order and the picture is the same.
#include "platform/ui/ui_frame.h"

namespace engine {

// `out` gets `in`'s drawing with its runs joined where that keeps the picture.
void order_runs(const UiFrame& in, UiFrame* out);

}  // namespace engine
