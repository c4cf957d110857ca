#pragma once
// The interface's symbols, drawn from shapes so they scale to any window: "lock",
// "arrow-left|right|up|down", "pause", "heart", "hand", "badge", "no-connection",
// "check", "star"; an unknown name draws a plain mark.
#include <glm/glm.hpp>
#include <string>

#include "platform/ui/ui_canvas.h"

namespace engine {

// `name` centred in `r`, about two thirds of its smaller side.
void draw_icon(UiCanvas& canvas, const std::string& name, const ScreenRect& r, const glm::vec4& c);

}  // namespace engine
