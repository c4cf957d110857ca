#include "platform/ui/ui_run_order.h"

#include <algorithm>

namespace engine {

namespace {

struct Box {
  float x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

struct Piece {
  std::size_t first, end;
  Box box;
};

struct Batch {
  int program;
  unsigned texture;
  std::vector<Piece> pieces;
  Box box;  // the pieces' bounds, to pass a batch at once when nothing of it is near
};

// How far back a run looks for a batch to join: enough for a screen of tiles,
// and the search stays linear in the runs.
constexpr std::size_t kLookBack = 48;

Box bounds(const std::vector<UiVertex>& v, std::size_t first, std::size_t end) {
  Box b{v[first].x, v[first].y, v[first].x, v[first].y};
  for (std::size_t i = first + 1; i < end; ++i) {
    b.x0 = std::min(b.x0, v[i].x), b.y0 = std::min(b.y0, v[i].y);
    b.x1 = std::max(b.x1, v[i].x), b.y1 = std::max(b.y1, v[i].y);
  }
  return b;
}

bool overlaps(const Batch& b, const Box& box) {
  if (!b.box.overlaps(box)) return false;
  for (const Piece& p : b.pieces)
    if (p.box.overlaps(box)) return true;
  return false;
}

}  // namespace

void order_runs(const UiFrame& in, UiFrame* out) {
  std::vector<Batch> batches;
  for (std::size_t r = 0; r < in.runs.size(); ++r) {
    const UiRun& run = in.runs[r];
    const std::size_t end = r + 1 < in.runs.size() ? in.runs[r + 1].first : in.vertices.size();
    if (end <= run.first) continue;
    const Piece piece{run.first, end, bounds(in.vertices, run.first, end)};
    Batch* join = nullptr;
    const std::size_t stop = batches.size() > kLookBack ? batches.size() - kLookBack : 0;
    // The earliest batch it can reach, so the runs of every tile fall into the
    // batches of the first one rather than start new ones behind their neighbour.
    for (std::size_t b = batches.size(); b-- > stop;) {
      if (batches[b].program == run.program && batches[b].texture == run.texture)
        join = &batches[b];
      if (overlaps(batches[b], piece.box)) break;  // it must stay after this one
    }
    if (!join) {
      batches.push_back({run.program, run.texture, {}, piece.box});
      join = &batches.back();
    }
    join->pieces.push_back(piece);
    Box& bb = join->box;
    bb = {std::min(bb.x0, piece.box.x0), std::min(bb.y0, piece.box.y0),
          std::max(bb.x1, piece.box.x1), std::max(bb.y1, piece.box.y1)};
  }
  out->width = in.width;
  out->height = in.height;
  out->textures = in.textures;
  out->vertices.clear();
  out->runs.clear();
  out->vertices.reserve(in.vertices.size());
  for (const Batch& b : batches) {
    out->runs.push_back({b.program, b.texture, out->vertices.size()});
    for (const Piece& p : b.pieces)
      out->vertices.insert(out->vertices.end(), in.vertices.begin() + static_cast<long>(p.first),
                           in.vertices.begin() + static_cast<long>(p.end));
  }
}

}  // namespace engine
