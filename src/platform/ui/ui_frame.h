#pragma once
// One frame of interface drawing as the canvas batches it: vertices in window
// pixels and the runs of them that share a program. Plain data, no GL, so what is
// done with a frame (comparing it, joining its runs) is tested without a context.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct UiVertex {
  float x, y, u, v;
  float r, g, b, a;
  float p0, p1, p2, p3;
};

// The run program of plain fills: its vertices carry p3 == 3, and a fill of a
// rect is six of them (a, b, d, a, d, e).
constexpr int kUiFlatProgram = 0;

// Vertices drawn with one program (and, for text, one atlas), from `first` to the
// next run's first.
struct UiRun {
  int program = 0;       // which of the canvas's programs
  unsigned texture = 0;  // a GL texture name, 0 for none
  std::size_t first = 0;
  bool operator==(const UiRun&) const = default;
};

// One frame of interface drawing, as the canvas batched it.
struct UiFrame {
  std::vector<UiVertex> vertices;
  std::vector<UiRun> runs;
  int width = 0, height = 0;
  // Bumped whenever a texture a run names may have changed its pixels (the text
  // atlases were let go), so equal names no longer mean equal pictures.
  std::uint64_t textures = 0;
};

}  // namespace engine
