// Things on the lot and the road: hazards, loads, bays and the goal.
#include <cmath>

#include "platform/render/models.h"

namespace engine::models {

void cone(MeshBuilder& m) {
  m.box({-0.25f, 0.0f, -0.25f}, {0.25f, 0.04f, 0.25f}, paint(0.75f));
  // Radius falls linearly from 0.2 at the foot to 0.03 at the tip; the white band
  // sits on the same slope.
  auto r = [](float y) { return 0.2f - 0.17f * (y - 0.04f) / 0.76f; };
  const float cuts[] = {0.04f, 0.42f, 0.56f, 0.8f};
  const glm::vec4 colours[] = {paint(), kWhite, paint()};
  // Only the tip is closed: the other ends sit on the band below or on the foot.
  for (int i = 0; i < 3; ++i)
    m.frustum({0, cuts[i], 0}, {0, cuts[i + 1], 0}, r(cuts[i]), r(cuts[i + 1]), 10, colours[i],
              0.0f, i == 2 ? MeshBuilder::Caps::to_end : MeshBuilder::Caps::none);
}

void barrel(MeshBuilder& m) {
  m.cylinder({0, 0.02f, 0}, {0, 1.18f, 0}, 0.38f, 12, paint());
  for (float y : {0.0f, 0.38f, 0.77f, 1.15f})  // rims and rolling hoops
    m.cylinder({0, y, 0}, {0, y + 0.05f, 0}, 0.4f, 12, paint(0.72f));
  m.cylinder({0.2f, 1.17f, 0}, {0.2f, 1.2f, 0}, 0.05f, 6, kDark);  // bung
}

void crate(MeshBuilder& m) {
  m.box(glm::vec3(-0.47f), glm::vec3(0.47f), paint(0.8f));
  // The frame along the twelve edges.
  for (int axis = 0; axis < 3; ++axis)
    for (float a : {-1.0f, 1.0f})
      for (float b : {-1.0f, 1.0f}) {
        glm::vec3 lo, hi;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        lo[axis] = -0.5f;
        hi[axis] = 0.5f;
        lo[u] = a > 0 ? 0.4f : -0.5f;
        hi[u] = a > 0 ? 0.5f : -0.4f;
        lo[v] = b > 0 ? 0.4f : -0.5f;
        hi[v] = b > 0 ? 0.5f : -0.4f;
        m.box(lo, hi, paint());
      }
  // A diagonal brace on each side.
  for (float s : {-1.0f, 1.0f}) {
    m.beam({-0.42f, -0.42f, s * 0.485f}, {0.42f, 0.42f, s * 0.485f}, 0.1f, 0.03f, paint(),
           {0, 0, 1});
    m.beam({s * 0.485f, -0.42f, -0.42f}, {s * 0.485f, 0.42f, 0.42f}, 0.1f, 0.03f, paint(),
           {1, 0, 0});
  }
}

void barrier(MeshBuilder& m) {
  for (float s : {-1.0f, 1.0f}) {
    m.box({s * 2.4f - 0.3f, 0.0f, -0.2f}, {s * 2.4f + 0.3f, 0.08f, 0.2f}, kDark);  // feet
    m.box({s * 2.4f - 0.08f, 0.0f, -0.06f}, {s * 2.4f + 0.08f, 0.96f, 0.06f}, kWhite);
  }
  // The board in alternating bands of paint and white.
  for (int i = 0; i < 8; ++i) {
    const float x0 = -3.0f + 0.75f * static_cast<float>(i);
    m.box({x0, 0.5f, -0.05f}, {x0 + 0.75f, 1.0f, 0.05f}, i % 2 ? kWhite : paint());
  }
}

// A car park's lamp: a pole on a foot, an arm reaching out over the lot (+x) and
// the lamp's head at its end, lit underneath.
void lamp_post(MeshBuilder& m) {
  m.box({-0.2f, 0.0f, -0.2f}, {0.2f, 0.3f, 0.2f}, paint(0.8f));
  m.cylinder({0, 0.3f, 0}, {0, 6.0f, 0}, 0.08f, 8, paint());
  m.beam({0, 5.9f, 0}, {1.3f, 6.05f, 0}, 0.08f, 0.08f, paint(), {0, 0, 1});
  m.box({1.0f, 5.9f, -0.16f}, {1.6f, 6.1f, 0.16f}, paint(0.7f));
  m.box({1.05f, 5.86f, -0.12f}, {1.55f, 5.9f, 0.12f}, kHeadlight);
}

// An oil spill: a flat puddle of uneven outline with a sheen of colours on top,
// so it reads as a slick on the ground rather than a hole in it.
void oil(MeshBuilder& m) {
  struct Blob {
    float x, z, r;
  };
  const Blob puddle[] = {{0, 0, 0.36f},          {0.2f, 0.12f, 0.28f}, {-0.22f, -0.1f, 0.27f},
                         {0.06f, -0.26f, 0.22f}, {-0.1f, 0.26f, 0.2f}, {0.3f, -0.14f, 0.18f}};
  for (const Blob& b : puddle) m.cylinder({b.x, 0.0f, b.z}, {b.x, 0.5f, b.z}, b.r, 14, paint());
  const glm::vec4 sheen[] = {fixed(0.30f, 0.22f, 0.40f), fixed(0.16f, 0.34f, 0.36f),
                             fixed(0.38f, 0.32f, 0.18f)};
  const Blob shine[] = {{-0.05f, 0.04f, 0.16f}, {0.18f, 0.1f, 0.1f}, {-0.2f, -0.12f, 0.09f}};
  for (int i = 0; i < 3; ++i)
    m.cylinder({shine[i].x, 0.5f, shine[i].z}, {shine[i].x, 1.0f, shine[i].z}, shine[i].r, 12,
               sheen[i]);
}

void kerb(MeshBuilder& m) {
  m.extrude_z(
      {{-0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.65f}, {0.3f, 1.0f}, {-0.3f, 1.0f}, {-0.5f, 0.65f}},
      -0.5f, 0.5f, paint());
}

void bay(MeshBuilder& m) {
  // Lines on three sides, open towards -z where the car drives in, over a faint fill.
  const glm::vec4 line = paint(), fill = paint(0.35f);
  m.box({-1.5f, 0.0f, -2.75f}, {-1.38f, 0.02f, 2.75f}, line);
  m.box({1.38f, 0.0f, -2.75f}, {1.5f, 0.02f, 2.75f}, line);
  m.box({-1.38f, 0.0f, 2.63f}, {1.38f, 0.02f, 2.75f}, line);
  m.box({-1.38f, 0.0f, -2.75f}, {1.38f, 0.01f, 2.63f}, fill);
}

void goal(MeshBuilder& m) {
  m.box({-1.35f, 0.0f, -2.6f}, {1.35f, 0.04f, 2.6f}, paint());
  m.box({-1.5f, 0.0f, -2.75f}, {-1.35f, 0.05f, 2.75f}, kWhite);
  m.box({1.35f, 0.0f, -2.75f}, {1.5f, 0.05f, 2.75f}, kWhite);
  m.box({-1.35f, 0.0f, -2.75f}, {1.35f, 0.05f, -2.6f}, kWhite);
  m.box({-1.35f, 0.0f, 2.6f}, {1.35f, 0.05f, 2.75f}, kWhite);
}

void flag(MeshBuilder& m) {
  m.cylinder({-0.55f, 0.0f, 0}, {-0.55f, 2.6f, 0}, 0.04f, 6, kSteel);
  // A chequered cloth, each column a little further out of line, as if it waved.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 3; ++row) {
      const float x0 = -0.5f + 0.25f * static_cast<float>(col);
      const float y0 = 1.85f + 0.25f * static_cast<float>(row);
      const float z = 0.04f * std::sin(static_cast<float>(col) * 1.6f);
      const glm::vec4 c = (col + row) % 2 ? kWhite : fixed(0.05f, 0.05f, 0.05f);
      m.box({x0, y0, z - 0.015f}, {x0 + 0.25f, y0 + 0.25f, z + 0.015f}, c);
    }
}

void fence(MeshBuilder& m) {
  for (int i = 0; i < 6; ++i) {
    const float x = -5.0f + 2.0f * static_cast<float>(i);
    m.box({x - 0.06f, 0.0f, -0.06f}, {x + 0.06f, 1.2f, 0.06f}, paint(0.8f));
  }
  for (float y : {0.45f, 0.95f}) m.box({-5.0f, y, -0.03f}, {5.0f, y + 0.1f, 0.03f}, paint());
}

void ramp(MeshBuilder& m) {
  m.extrude_x({{-0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.3f}}, -0.5f, 0.5f, paint());
  // White edges up the sides, so the slope reads from behind.
  for (float s : {-1.0f, 1.0f})
    m.extrude_x({{-0.5f, 0.0f}, {0.5f, 0.3f}, {0.5f, 0.31f}, {-0.5f, 0.01f}}, s > 0 ? 0.44f : -0.5f,
                s > 0 ? 0.5f : -0.44f, kWhite);
}

}  // namespace engine::models
