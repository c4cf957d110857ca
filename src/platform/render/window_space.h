#pragma once
// GLSL for drawing in window pixels from the top left, in every program that
// must land on the same pixels as the interface (the interface itself, its kept
// picture, the depth kept out of the 3D view under it): one text, one rounding.
#define KERB_GLSL_WINDOW_TO_CLIP                                                     \
  "vec4 window_to_clip(vec2 p, vec2 screen, float z) {\n"                            \
  "  return vec4(p.x / screen.x * 2.0 - 1.0, 1.0 - p.y / screen.y * 2.0, z, 1.0);\n" \
  "}\n"
