#pragma once
// The level as a grid seen from above: the height of the ground in each cell,
// which cells are walls (a rise the wheels cannot take), which are hazards, and
// how far each cell is from the nearest of either.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/autopilot/course.h"

namespace engine::autopilot {

// std::floor to an int without the library call (the map's lookups make millions).
inline int floor_to_int(float v) {
  const int i = static_cast<int>(v);
  return i - (v < static_cast<float>(i) ? 1 : 0);
}

class TerrainMap {
 public:
  static constexpr float kCell = 0.2f;  // m
  // The highest rise from one cell to the next the wheels take (a 0.15 m kerb).
  static constexpr float kStep = 0.17f;

  // Covers the course's ground, clipped to `limit` metres around `centre`.
  TerrainMap(const Course& course, glm::vec2 centre, float limit);
  // The same map, built a slice at a time by build() so that no frame waits for
  // it (it keeps a copy of what it needs of the course); nothing to look up until
  // ready().
  struct Sliced {};
  TerrainMap(const Course& course, glm::vec2 centre, float limit, Sliced);
  ~TerrainMap();
  TerrainMap(const TerrainMap&) = delete;
  TerrainMap& operator=(const TerrainMap&) = delete;

  // Does up to about `cells` cells' worth of the building (at least one row of
  // one step); true once the map is whole. Cut up any way, it ends the same.
  bool build(long cells);
  bool ready() const { return !work_; }

  int nx() const { return nx_; }
  int nz() const { return nz_; }
  bool inside(glm::vec2 p) const {
    const int i = index_x(p.x), k = index_z(p.y);
    return i >= 0 && k >= 0 && i < nx_ && k < nz_;
  }
  // Distances in metres from a point to the nearest wall / hazard cell (0 off the map).
  float wall_distance(glm::vec2 p) const { return smooth(dist_, p, 2, 0); }
  float hazard_distance(glm::vec2 p) const { return smooth(dist_, p, 2, 1); }
  // Both at once, for the price of one lookup; false off the map (both 0 there).
  bool distances(glm::vec2 p, float& wall, float& hazard) const;
  // 0 on flat ground, up to 1 on a kerb or bump the wheels must climb.
  float roughness(glm::vec2 p) const { return sample(rough_, p); }
  float height(glm::vec2 p) const { return sample(height_, p); }

  glm::vec2 cell_centre(int i, int k) const {
    return origin_ + glm::vec2((static_cast<float>(i) + 0.5f) * kCell,
                               (static_cast<float>(k) + 0.5f) * kCell);
  }
  int index_x(float x) const { return floor_to_int((x - origin_.x) / kCell); }
  int index_z(float z) const { return floor_to_int((z - origin_.y) / kCell); }

 private:
  // A field's value in the cell at `p`; a field of `stride` values a cell is read
  // at `offset` in each.
  float sample(const std::vector<float>& f, glm::vec2 p, int stride = 1, int offset = 0) const;
  // Between the four nearest cell centres: distances good to a few centimetres.
  float smooth(const std::vector<float>& f, glm::vec2 p, int stride, int offset) const;

  struct Work;  // the building still to do
  // One row (or column) of the building; the cells it took.
  long build_row();

  glm::vec2 origin_{0.0f};
  int nx_ = 0, nz_ = 0;
  std::vector<float> height_, rough_;
  std::vector<float> dist_;  // each cell's wall distance and hazard distance, side by side
  std::unique_ptr<Work> work_;
};

// Exact Euclidean distance (in cells) from every cell to the nearest set cell.
std::vector<float> distance_transform(const std::vector<unsigned char>& set, int nx, int nz);

}  // namespace engine::autopilot
