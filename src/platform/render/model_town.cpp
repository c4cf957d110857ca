// The driving town: buildings, trees, hills and the paint on its roads.
#include "platform/render/models.h"

namespace engine::models {

namespace {

// A grid of windows on the four walls of a block from -h to h in x and z.
void windows(MeshBuilder& m, float h, float y0, float y1, int floors, int columns,
             float skip_door) {
  const float storey = (y1 - y0) / static_cast<float>(floors);
  const float bay = 2.0f * h / static_cast<float>(columns);
  for (int f = 0; f < floors; ++f)
    for (int c = 0; c < columns; ++c) {
      const float ya = y0 + storey * (static_cast<float>(f) + 0.25f);
      const float yb = ya + storey * 0.5f;
      // Each pane takes the middle 0.6 of its bay. For the building a bay is 12 / 4 = 3 wide, so
      // the first pane runs from -5.4 to -3.6.
      const float a = -h + bay * (static_cast<float>(c) + 0.2f), b = a + bay * 0.6f;
      // True when a ground-floor pane overlaps the strip from -skip_door to skip_door; only the +z
      // wall heeds it. With 1.2 on the building the panes at -2.4..-0.6 and 0.6..2.4 drop out.
      // Passing 0 keeps them all.
      const bool door_here = f == 0 && skip_door > 0.0f && a < skip_door && b > -skip_door;
      // Panes just proud of the walls, seen from outside only.
      const float o = h + 0.03f;
      if (!door_here) m.face({{a, ya, o}, {b, ya, o}, {b, yb, o}, {a, yb, o}}, {0, 0, 1}, kGlass);
      m.face({{a, ya, -o}, {b, ya, -o}, {b, yb, -o}, {a, yb, -o}}, {0, 0, -1}, kGlass);
      m.face({{o, ya, a}, {o, ya, b}, {o, yb, b}, {o, yb, a}}, {1, 0, 0}, kGlass);
      m.face({{-o, ya, a}, {-o, ya, b}, {-o, yb, b}, {-o, yb, a}}, {-1, 0, 0}, kGlass);
    }
}

}  // namespace

void building(MeshBuilder& m) {
  m.box({-6, 0, -6}, {6, 15, 6}, paint());
  // The half width given here must match the walls above, or the panes would float or sink into
  // them.
  windows(m, 6.0f, 0.0f, 15.0f, 5, 4, 1.2f);
  m.box({-1.0f, 0.0f, 6.0f}, {1.0f, 2.4f, 6.06f}, fixed(0.2f, 0.16f, 0.12f));     // door
  m.box({-6.1f, 15.0f, -6.1f}, {6.1f, 15.3f, 6.1f}, fixed(0.35f, 0.35f, 0.37f));  // roof
  m.box({-2.0f, 15.3f, -1.5f}, {1.5f, 16.3f, 2.0f}, fixed(0.55f, 0.55f, 0.57f));  // plant room
}

void house(MeshBuilder& m) {
  m.box({-4, 0, -4}, {4, 3.5f, 4}, paint());
  // The eaves start 0.1 below the wall tops, which leaves no slit between wall and roof.
  m.extrude_x({{-4.5f, 3.4f}, {4.5f, 3.4f}, {0.0f, 6.0f}}, -4.3f, 4.3f,
              fixed(0.55f, 0.2f, 0.15f));                                       // roof
  // Starts inside the roof, whose slope is above 5.4 here, and ends 0.2 over the ridge.
  m.box({2.0f, 4.2f, -1.0f}, {2.8f, 6.2f, -0.2f}, fixed(0.5f, 0.3f, 0.25f));    // chimney
  m.box({-0.6f, 0.0f, 4.0f}, {0.6f, 2.2f, 4.06f}, fixed(0.35f, 0.22f, 0.12f));  // door
  windows(m, 4.0f, 0.0f, 3.5f, 1, 3, 0.8f);
}

void tree(MeshBuilder& m) {
  m.cylinder({0, 0, 0}, {0, 1.6f, 0}, 0.22f, 6, fixed(0.4f, 0.27f, 0.15f));
  m.frustum({0, 1.2f, 0}, {0, 3.4f, 0}, 1.5f, 0.7f, 7, paint(0.85f));
  // The phase is about half of a seven-sided step (0.898 radians), so these corners stand over the
  // flats of the lower crown. The two crowns overlap from 3.0 to 3.4, which hides the joint.
  m.frustum({0, 3.0f, 0}, {0, 6.0f, 0}, 1.15f, 0.0f, 7, paint(), 0.45f);
}

// Each ring starts with the radius and height the one below ended with; change one and its
// neighbour must follow.
void hill(MeshBuilder& m) {
  m.frustum({0, 0.0f, 0}, {0, 0.5f, 0}, 0.5f, 0.4f, 10, paint());
  m.frustum({0, 0.5f, 0}, {0, 0.85f, 0}, 0.4f, 0.25f, 10, paint(0.95f));
  m.frustum({0, 0.85f, 0}, {0, 1.0f, 0}, 0.25f, 0.1f, 10, paint(0.9f));
}

void line(MeshBuilder& m) {
  m.box({-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, paint());
}

void dashes(MeshBuilder& m) {
  for (int i = 0; i < 4; ++i) {
    const float z = -0.5f + 0.25f * static_cast<float>(i);
    // Gaps of 0.04 at both ends of each quarter leave 0.08 between dashes. The row spans -0.46 to
    // 0.46, which the later fit stretches to the full unit length.
    m.box({-0.5f, 0.0f, z + 0.04f}, {0.5f, 1.0f, z + 0.21f}, paint());
  }
}

void zebra(MeshBuilder& m) {
  for (int i = 0; i < 6; ++i) {
    // Dividing by 5.5 makes stripe and gap nearly equal and puts the sixth stripe at 0.409, ending
    // at 0.499, close to the far edge.
    const float x = -0.5f + static_cast<float>(i) / 5.5f;
    m.box({x, 0.0f, -0.5f}, {x + 0.09f, 1.0f, 0.5f}, paint());
  }
}

// Points towards +z. The head is 0.8 wide, so the fit widens everything by 1.25 and the shaft ends
// up 0.3 across.
void arrow(MeshBuilder& m) {
  m.box({-0.12f, 0.0f, -0.5f}, {0.12f, 1.0f, 0.1f}, paint());
  m.extrude_y({{-0.4f, 0.1f}, {0.4f, 0.1f}, {0.0f, 0.5f}}, 0.0f, 1.0f, paint());
}

}  // namespace engine::models
