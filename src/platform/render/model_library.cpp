/*
 * Maps model names to functions that fill a MeshBuilder, and builds a model on request. A lookup
 * walks one static table, runs the entry's function on a fresh mesh and then, unless the entry
 * opts out, scales the result to the unit box. Reduced detail takes a second, full build to
 * measure against, so that both versions of a model share the same scale and centre.
 */
#include "platform/render/model_library.h"

#include <cmath>
#include <functional>

#include "platform/render/models.h"

namespace engine {

namespace {

void unit_box(MeshBuilder& m) {
  m.box(glm::vec3(-0.5f), glm::vec3(0.5f), paint());
}

void unit_plane(MeshBuilder& m) {
  // The points run so that the normal is +y; the plane has no underside.
  m.polygon({{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}}, paint());
}

// The round primitives keep smooth normals: they stand for round things.
void smooth_cylinder(MeshBuilder& m) {
  constexpr int kSegments = 32;
  // The angle starts at +z and turns towards +x, which makes the side quads below
  // counter-clockwise seen from outside.
  auto ring = [](float a) { return glm::vec3(std::sin(a), 0.0f, std::cos(a)); };
  const float step = 6.2831853f / static_cast<float>(kSegments);
  const glm::vec3 up(0, 1, 0), top(0, 0.5f, 0);
  for (int i = 0; i < kSegments; ++i) {
    const glm::vec3 r0 = ring(step * static_cast<float>(i)),
                    r1 = ring(step * static_cast<float>(i + 1));
    const auto base = static_cast<unsigned short>(m.vertices.size());
    // Side vertices get a normal pointing straight out from the axis, so shading runs smoothly
    // across segments. The caps go through triangle(), which adds vertices of its own with flat
    // normals and so keeps the rim sharp.
    for (const glm::vec3& p : {r0 * 0.5f - top, r1 * 0.5f - top, r1 * 0.5f + top, r0 * 0.5f + top})
      m.vertices.push_back({p, glm::normalize(glm::vec3(p.x, 0, p.z)), paint()});
    for (unsigned short k : {0, 1, 2, 0, 2, 3})
      m.indices.push_back(static_cast<unsigned short>(base + k));
    m.triangle(top, r0 * 0.5f + top, r1 * 0.5f + top, paint());
    // The two rim points are swapped compared with the top cap, so that this one faces down.
    m.triangle(-top, r1 * 0.5f - top, r0 * 0.5f - top, paint());
  }
}

void smooth_sphere(MeshBuilder& m) {
  constexpr int kSlices = 32, kStacks = 16;
  for (int j = 0; j <= kStacks; ++j) {
    const float t = 3.14159265f * static_cast<float>(j) / static_cast<float>(kStacks);
    // The last column repeats the position of the first, so the index sums below need no
    // wrap-around: 17 rows of 33 points, 561 in all.
    for (int i = 0; i <= kSlices; ++i) {
      const float p = 6.2831853f * static_cast<float>(i) / static_cast<float>(kSlices);
      const glm::vec3 n(std::sin(t) * std::sin(p), std::cos(t), std::sin(t) * std::cos(p));
      m.vertices.push_back({n * 0.5f, n, paint()});
    }
  }
  constexpr int kRow = kSlices + 1;
  for (int j = 0; j < kStacks; ++j)
    for (int i = 0; i < kSlices; ++i) {
      const auto tl = static_cast<unsigned short>(j * kRow + i);
      const auto tr = static_cast<unsigned short>(tl + 1),
                 bl = static_cast<unsigned short>(tl + kRow);
      const auto br = static_cast<unsigned short>(bl + 1);
      // Next to a pole one of the two triangles has no area, because a whole row of points falls
      // on the same spot there.
      for (unsigned short k : {bl, br, tr, bl, tr, tl}) m.indices.push_back(k);
    }
}

void standalone_wheel(MeshBuilder& m) {
  models::wheel(m, glm::vec3(0.0f), 0.5f, 0.3f, paint());
}

// `fit` is also off for the bodies without wheels, which scale themselves; fitting them again
// would stretch the body over the space left for the wheels.
struct Entry {
  const char* name;
  std::function<void(MeshBuilder&)> build;
  bool fit = true;  // the primitives are made in the unit box already
};

// A vehicle with its wheels and the same body without them, in the box of the whole.
template <void (*Vehicle)(MeshBuilder&, bool)>
void with_wheels(MeshBuilder& m) {
  Vehicle(m, true);
}
template <void (*Vehicle)(MeshBuilder&, bool)>
void body_only(MeshBuilder& m) {
  // This mesh keeps the default detail whatever `m` has, so the box is that of the complete
  // vehicle at full detail.
  MeshBuilder whole;
  Vehicle(whole, true);
  glm::vec3 lo, hi;
  whole.bounds(&lo, &hi);
  Vehicle(m, false);
  m.fit_box(lo, hi);
}

const std::vector<Entry>& entries() {
  // The table is made on the first call and its order is the order of model_names(), so "box" has
  // to stay first.
  static const std::vector<Entry> table = {
      {"box", unit_box, false},
      {"plane", unit_plane, false},
      {"cylinder", smooth_cylinder, false},
      {"sphere", smooth_sphere, false},
      {"pickup", with_wheels<models::pickup>},
      {"pickup_body", body_only<models::pickup>, false},
      {"tractor", with_wheels<models::tractor>},
      {"tractor_body", body_only<models::tractor>, false},
      {"trailer", with_wheels<models::trailer>},
      {"trailer_body", body_only<models::trailer>, false},
      {"car", with_wheels<models::hatchback>},
      {"car_body", body_only<models::hatchback>, false},
      {"sedan", with_wheels<models::sedan>},
      {"sedan_body", body_only<models::sedan>, false},
      {"bike", models::bike},
      {"scooter", models::scooter},
      {"quad", models::quad},
      {"wheel", standalone_wheel},
      {"cone", models::cone},
      {"barrel", models::barrel},
      {"crate", models::crate},
      {"barrier", models::barrier},
      {"kerb", models::kerb},
      {"lamp_post", models::lamp_post},
      {"oil", models::oil},
      {"bay", models::bay},
      {"goal", models::goal},
      {"flag", models::flag},
      {"fence", models::fence},
      {"ramp", models::ramp},
      {"building", models::building},
      {"house", models::house},
      {"tree", models::tree},
      {"hill", models::hill},
      {"line", models::line},
      {"dashes", models::dashes},
      {"zebra", models::zebra},
      {"arrow", models::arrow},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& model_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Entry& e : entries()) out.push_back(e.name);
    return out;
  }();
  return names;
}

bool build_model(const std::string& name, MeshBuilder* out, float detail) {
  for (const Entry& e : entries()) {
    if (name != e.name) continue;
    // Building into a local mesh leaves `out` untouched until the model is complete.
    MeshBuilder m;
    m.detail = detail;
    e.build(m);
    if (e.fit && detail != 1.0f) {
      // Fewer sides can reach past the whole model's box (four corners where
      // seven sides stood): such a model is kept at full detail.
      MeshBuilder whole;
      e.build(whole);
      glm::vec3 lo, hi, far_lo, far_hi;
      // bounds() fills the corners before they are compared, and the chain stops at an empty mesh,
      // whose corners would be unset. The small margin allows for rounding.
      const bool fits = whole.bounds(&lo, &hi) && m.bounds(&far_lo, &far_hi) &&
                        !glm::any(glm::lessThan(far_lo, lo - 1e-5f)) &&
                        !glm::any(glm::greaterThan(far_hi, hi + 1e-5f));
      if (!fits) m = std::move(whole);
      // The simpler mesh is scaled by the full model's box, not its own. If the full one reaches x
      // = 1 from the centre and this one 0.9, it ends at 0.45 instead of being stretched to 0.5.
      if (fits) m.fit_box(lo, hi);
      if (!fits) m.fit_unit_box();
    } else if (e.fit) {
      m.fit_unit_box();
    }
    *out = std::move(m);
    return true;
  }
  // Reached only when no entry matched; names are compared exactly, including case.
  return false;
}

}  // namespace engine
