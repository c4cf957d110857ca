// The vehicles: body profiles pushed across the width, glass in the upper half,
// lamps and bumpers front and back, and wheels the bottom of the model stands on.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/render/models.h"

namespace engine::models {

namespace {

// A box and its mirror image across x = 0 (lamps, walls, mudguards).
void pair(MeshBuilder& m, const glm::vec3& lo, const glm::vec3& hi, const glm::vec4& color) {
  m.box(lo, hi, color);
  // Mirroring swaps the x ends as well as their signs, so the smaller stays first: 0.62..0.84
  // becomes -0.84..-0.62.
  m.box({-hi.x, lo.y, lo.z}, {-lo.x, hi.y, hi.z}, color);
}

// Four wheels of one size on two axles.
void axles(MeshBuilder& m, float track, float radius, float width, float front_z, float rear_z) {
  // `track` is measured from the centre line to a wheel's middle, half the distance between the
  // wheels. The axle sits at height `radius`, so the tyres stand on y = 0.
  for (float z : {front_z, rear_z})
    for (float s : {-1.0f, 1.0f}) wheel(m, {s * track, radius, z}, radius, width, kSteel);
}

// Lamps and bumpers of a car whose nose is at `front` and tail at `back`.
void car_ends(MeshBuilder& m, float half_width, float front, float back, float lamp_y) {
  pair(m, {half_width - 0.28f, lamp_y, front - 0.05f}, {half_width - 0.06f, lamp_y + 0.12f, front},
       kHeadlight);
  // Reaches 0.005 past the nose so its face does not lie in the same plane as the body's; the tail
  // lamps do the same at the back.
  m.box({-half_width + 0.38f, lamp_y - 0.2f, front - 0.04f},
        {half_width - 0.38f, lamp_y + 0.06f, front + 0.005f}, kDark);  // grille
  pair(m, {half_width - 0.22f, lamp_y + 0.1f, back - 0.005f},
       {half_width - 0.04f, lamp_y + 0.24f, back + 0.04f}, kTailLight);
  for (float z : {front, back}) {
    // At the back `out` is negative, which turns the two ends round, hence the min and max below.
    // A nose at 2.3 gives a bumper from 2.22 to 2.38, so the bumpers, not `front` and `back`, set
    // the car's full length.
    const float out = z > 0.0f ? 0.08f : -0.08f;
    m.box({-half_width - 0.02f, 0.28f, std::min(z - out, z + out)},
          {half_width + 0.02f, 0.44f, std::max(z - out, z + out)}, kDark);
  }
}

// The glass house of a car with its roof and the belt under the windows.
void cabin(MeshBuilder& m, float half_width, float belt_y, float roof_y, float rear_foot,
           float rear_top, float front_top, float front_foot) {
  // The last four parameters are z positions: the feet lie at belt height, the tops at roof
  // height. The glass is one solid block, and the painted parts below stand slightly proud of it.
  m.extrude_x({{rear_foot, belt_y}, {front_foot, belt_y}, {front_top, roof_y}, {rear_top, roof_y}},
              -half_width + 0.05f, half_width - 0.05f, kGlass);
  m.box({-half_width + 0.03f, roof_y, rear_top + 0.03f},
        {half_width - 0.03f, roof_y + 0.06f, front_top - 0.02f}, paint());
  // Covers the lowest 0.12 of the side glass. It stops 0.12 short of the windscreen's foot because
  // the screen leans back by about that much over this height (0.126 on the pickup).
  m.box({-half_width + 0.02f, belt_y - 0.02f, rear_foot},
        {half_width - 0.02f, belt_y + 0.12f, front_foot - 0.12f}, paint());
  // Pillars between the side windows.
  const float mid = (rear_top + front_top) * 0.5f;
  // Straddles the glass surface at half_width - 0.05, so 0.01 of the pillar shows outside.
  pair(m, {half_width - 0.06f, belt_y, mid - 0.05f}, {half_width - 0.04f, roof_y, mid + 0.05f},
       paint(0.9f));
}

// The part of a convex (z, y) profile with z in [z0, z1] and y at least `floor`.
std::vector<glm::vec2> clipped(std::vector<glm::vec2> poly, float z0, float z1, float floor) {
  auto cut = [&poly](auto inside, auto cross) {
    std::vector<glm::vec2> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) out.push_back(cross(a, b));
    }
    poly = std::move(out);
  };
  auto at_z = [](float z) {
    return [z](glm::vec2 a, glm::vec2 b) { return glm::mix(a, b, (z - a.x) / (b.x - a.x)); };
  };
  cut([z0](glm::vec2 p) { return p.x >= z0; }, at_z(z0));
  cut([z1](glm::vec2 p) { return p.x <= z1; }, at_z(z1));
  cut([floor](glm::vec2 p) { return p.y >= floor; },
      [floor](glm::vec2 a, glm::vec2 b) { return glm::mix(a, b, (floor - a.y) / (b.y - a.y)); });
  return poly;
}

// A body profile pushed across the width with a wheel arch over each axle: the
// sides are cut away from the sill up to `arch_top` for `reach` either way of the
// axle, down to a core `core` either side of the middle, so a wheel steered to
// full lock turns in its arch instead of through the wing.
void arched_body(MeshBuilder& m, const std::vector<glm::vec2>& profile, float hw, float core,
                 std::initializer_list<float> axles_z, float reach, float arch_top) {
  m.extrude_x(profile, -core, core, paint());
  std::vector<float> cuts = {-1e3f};
  for (float z : axles_z) {
    cuts.push_back(z - reach);
    cuts.push_back(z + reach);
  }
  cuts.push_back(1e3f);
  std::sort(cuts.begin(), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const bool arch = i % 2 == 1;
    const std::vector<glm::vec2> part =
        clipped(profile, cuts[i], cuts[i + 1], arch ? arch_top : -1e3f);
    if (part.size() < 3) continue;
    m.extrude_x(part, core, hw, paint());
    m.extrude_x(part, -hw, -core, paint());
    if (arch)  // the arch's roof, in shadow
      for (float s : {-1.0f, 1.0f})
        m.box({s > 0 ? core : -hw, arch_top - 0.01f, cuts[i]},
              {s > 0 ? hw : -core, arch_top, cuts[i + 1]}, paint(0.35f));
  }
}

}  // namespace

// The axle runs along x through `c`, and every part scales with `r` or `w`. The angle 0.2617994 is
// 15 degrees, half a twelfth of a turn. Dividing by its cosine moves the corners out until the
// flats lie at `r`: for 0.37 the corners are at about 0.383.
void wheel(MeshBuilder& m, const glm::vec3& c, float r, float w, const glm::vec4& rim) {
  const glm::vec3 x(1, 0, 0);
  // Twelve faces with one flat at the bottom, `r` from the axle: it stands where a
  // round wheel of that radius would.
  m.cylinder(c - x * (w * 0.5f), c + x * (w * 0.5f), r / std::cos(0.2617994f), 12, kTyre,
             0.2617994f);
  for (float s : {-1.0f, 1.0f}) {
    const glm::vec3 face = c + x * (s * w * 0.5f);
    // Rim, spokes and hub stand out from the tyre's side by 0.04, 0.045 and 0.1 of the width, so
    // each shows in front of the one before. The hubs make the wheel 1.2 times `w` wide overall,
    // which counts in a model's bounds.
    m.cylinder(face - x * (s * w * 0.1f), face + x * (s * w * 0.04f), r * 0.62f, 10, rim);
    m.cylinder(face, face + x * (s * w * 0.1f), r * 0.16f, 6, kDark);
    // Spokes painted on the rim's face.
    for (int k = 0; k < 5; ++k) {
      // A fifth of a turn per spoke.
      const float a = 1.2566371f * static_cast<float>(k);
      // `out` lies in the plane of the wheel and `side` is square to it in that plane, half a
      // spoke's width long. The spoke runs from 0.12 to 0.56 of the radius, so its ends stay under
      // the hub and inside the rim.
      const glm::vec3 out(0.0f, std::sin(a), std::cos(a)), side = glm::cross(x, out) * (r * 0.06f);
      const glm::vec3 on = face + x * (s * w * 0.045f);
      m.face({on + out * (r * 0.12f) - side, on + out * (r * 0.56f) - side,
              on + out * (r * 0.56f) + side, on + out * (r * 0.12f) + side},
             x * s, kDark);
    }
  }
}

void pickup(MeshBuilder& m, bool wheels) {
  const float hw = 0.9f;
  arched_body(
      m,
      {{-2.3f, 0.38f}, {2.2f, 0.38f}, {2.3f, 0.55f}, {2.3f, 0.78f}, {2.05f, 0.98f}, {-2.3f, 0.98f}},
      hw, 0.45f, {1.45f, -1.4f}, 0.5f, 0.84f);
  cabin(m, 0.88f, 0.98f, 1.55f, -0.58f, -0.52f, 0.55f, 1.15f);
  // The open bed: a dark floor inside low walls and a tailgate.
  m.box({-hw + 0.08f, 0.98f, -2.28f}, {hw - 0.08f, 1.0f, -0.62f}, fixed(0.2f, 0.2f, 0.22f));
  pair(m, {hw - 0.08f, 0.98f, -2.3f}, {hw, 1.32f, -0.6f}, paint(0.95f));
  m.box({-hw, 0.98f, -2.3f}, {hw, 1.3f, -2.22f}, paint(0.9f));
  m.box({-hw, 0.98f, -0.66f}, {hw, 1.36f, -0.58f}, paint(0.95f));
  car_ends(m, hw, 2.3f, -2.3f, 0.62f);
  if (wheels) axles(m, 0.81f, 0.37f, 0.28f, 1.45f, -1.4f);
}

void sedan(MeshBuilder& m, bool wheels) {
  const float hw = 0.87f;
  m.extrude_x({{-2.25f, 0.34f},
               {2.15f, 0.34f},
               {2.25f, 0.5f},
               {2.25f, 0.7f},
               {2.0f, 0.82f},
               {-2.2f, 0.86f},
               {-2.25f, 0.75f}},
              -hw, hw, paint());
  // The body's top rises from 0.82 to 0.86 towards the tail. The belt panel starts at 0.84 - 0.02
  // = 0.82, so it is sunk into the body along its whole length.
  cabin(m, 0.84f, 0.84f, 1.38f, -1.35f, -0.95f, 0.35f, 1.0f);
  car_ends(m, hw, 2.25f, -2.25f, 0.58f);
  if (wheels) axles(m, 0.78f, 0.33f, 0.24f, 1.35f, -1.35f);
}

void hatchback(MeshBuilder& m, bool wheels) {
  const float hw = 0.88f;
  arched_body(m,
              {{-2.05f, 0.34f},
               {1.95f, 0.34f},
               {2.05f, 0.5f},
               {2.05f, 0.7f},
               {1.8f, 0.84f},
               {-2.05f, 0.88f}},
              hw, 0.46f, {1.28f, -1.25f}, 0.44f, 0.74f);
  cabin(m, 0.85f, 0.86f, 1.4f, -2.0f, -1.85f, 0.3f, 0.9f);
  m.box({-0.75f, 1.38f, -2.05f}, {0.75f, 1.46f, -1.82f}, paint(0.8f));  // spoiler
  car_ends(m, hw, 2.05f, -2.05f, 0.6f);
  if (wheels) axles(m, 0.79f, 0.33f, 0.24f, 1.28f, -1.25f);
}

void tractor(MeshBuilder& m, bool wheels) {
  m.box({-0.55f, 0.55f, -3.0f}, {0.55f, 0.95f, 2.8f}, kDark);  // chassis
  // The cab, standing clear of the front wheels: over their arches it starts higher.
  m.box({-1.22f, 1.14f, 0.9f}, {1.22f, 2.9f, 2.85f}, paint());
  m.box({-0.5f, 0.95f, 1.15f}, {0.5f, 1.14f, 2.65f}, paint(0.8f));
  m.box({-1.22f, 0.95f, 0.9f}, {1.22f, 1.14f, 1.15f}, paint());
  m.box({-1.22f, 0.95f, 2.65f}, {1.22f, 1.14f, 2.85f}, paint());
  pair(m, {0.5f, 1.13f, 1.15f}, {1.22f, 1.14f, 2.65f}, paint(0.35f));  // arch roofs
  m.extrude_x({{0.9f, 2.9f}, {2.5f, 2.9f}, {1.3f, 3.2f}, {0.9f, 3.2f}}, -1.15f, 1.15f,
              paint(0.85f));                                                     // roof fairing
  m.box({-1.05f, 1.95f, 2.85f}, {1.05f, 2.72f, 2.88f}, kGlass);                  // windscreen
  pair(m, {1.22f, 1.95f, 1.75f}, {1.24f, 2.62f, 2.62f}, kGlass);                 // side windows
  m.box({-0.7f, 1.0f, 2.85f}, {0.7f, 1.8f, 2.89f}, fixed(0.12f, 0.12f, 0.13f));  // grille
  pair(m, {0.8f, 1.0f, 2.85f}, {1.15f, 1.2f, 2.9f}, kHeadlight);
  m.box({-1.25f, 0.5f, 2.85f}, {1.25f, 0.85f, 3.0f}, fixed(0.25f, 0.25f, 0.27f));       // bumper
  m.cylinder({0, 0.95f, -1.8f}, {0, 1.06f, -1.8f}, 0.6f, 10, fixed(0.1f, 0.1f, 0.1f));  // coupling
  for (float s : {-1.0f, 1.0f}) {
    m.cylinder({s * 0.98f, 0.72f, 0.0f}, {s * 0.98f, 0.72f, 0.85f}, 0.27f, 8, kSteel);  // tanks
    m.cylinder({s * 1.05f, 1.0f, 0.78f}, {s * 1.05f, 3.15f, 0.78f}, 0.07f, 6, kSteel);  // stacks
    m.box({s > 0 ? 0.8f : -1.28f, 1.05f, -2.95f}, {s > 0 ? 1.28f : -0.8f, 1.12f, -0.75f}, kDark);
  }
  pair(m, {0.3f, 0.6f, -3.02f}, {0.5f, 0.8f, -2.98f}, kTailLight);
  if (wheels)
    for (float z : {1.9f, -1.3f, -2.4f})
      for (float s : {-1.0f, 1.0f}) wheel(m, {s * 1.04f, 0.52f, z}, 0.52f, 0.42f, kSteel);
}

void trailer(MeshBuilder& m, bool wheels) {
  m.box({-1.25f, 1.15f, -4.5f}, {1.25f, 1.4f, 4.5f}, paint());  // deck
  // Steps of 1 are exact in floating point, so this gives nine pockets a side, from -4 to 4; the
  // bound of 4.4 just lies between the last one and the next.
  for (float z = -4.0f; z < 4.4f; z += 1.0f)                    // stake pockets along the sides
    pair(m, {1.24f, 1.2f, z}, {1.27f, 1.36f, z + 0.12f}, kDark);
  pair(m, {0.4f, 0.8f, -4.4f}, {0.55f, 1.15f, 4.3f}, kDark);  // beams
  // Landing legs, wound up clear of the road.
  pair(m, {0.74f, 0.12f, 2.7f}, {0.86f, 0.82f, 2.82f}, fixed(0.3f, 0.3f, 0.32f));
  // The feet end 0.08 above the road, which makes them the lowest part when the wheels are left
  // out.
  pair(m, {0.68f, 0.08f, 2.6f}, {0.92f, 0.12f, 2.92f}, fixed(0.3f, 0.3f, 0.32f));
  // Spans both tyres (z -4.2 to -2.1) and clears their tops at 1.0 by 0.05.
  pair(m, {0.85f, 1.05f, -4.3f}, {1.27f, 1.12f, -2.0f}, kDark);  // mudguards
  pair(m, {0.9f, 1.18f, -4.52f}, {1.15f, 1.32f, -4.5f}, kTailLight);
  if (wheels)
    for (float z : {-2.6f, -3.7f})
      for (float s : {-1.0f, 1.0f}) wheel(m, {s * 1.06f, 0.5f, z}, 0.5f, 0.38f, kSteel);
}

void bike(MeshBuilder& m) {
  // The fork and swingarm below start from these axle points, so a wheel moved here needs its
  // strut moved too.
  for (float z : {0.72f, -0.72f}) wheel(m, {0, 0.33f, z}, 0.33f, 0.12f, kSteel);
  m.box({-0.16f, 0.7f, 0.05f}, {0.16f, 0.9f, 0.5f}, paint());                         // tank
  m.box({-0.15f, 0.35f, -0.15f}, {0.15f, 0.66f, 0.35f}, fixed(0.25f, 0.25f, 0.27f));  // engine
  m.box({-0.14f, 0.8f, -0.55f}, {0.14f, 0.88f, 0.05f}, fixed(0.1f, 0.1f, 0.1f));      // seat
  m.box({-0.12f, 0.74f, -0.88f}, {0.12f, 0.86f, -0.5f}, paint());                     // tail
  // Wider than the tyre (0.16 against 0.12), so it shows on both sides of the wheel as it leans
  // back to the handlebar.
  m.beam({0, 0.33f, 0.72f}, {0, 0.98f, 0.45f}, 0.16f, 0.06f, kSteel);                 // fork
  m.beam({0, 0.33f, -0.72f}, {0, 0.46f, -0.05f}, 0.1f, 0.06f, kDark);                 // swingarm
  m.beam({-0.35f, 1.0f, 0.42f}, {0.35f, 1.0f, 0.42f}, 0.04f, 0.04f, kDark);           // handlebar
  m.extrude_x({{0.45f, 0.78f}, {0.74f, 0.84f}, {0.6f, 1.1f}, {0.45f, 1.05f}}, -0.16f, 0.16f,
              paint());  // fairing
  m.box({-0.07f, 0.84f, 0.7f}, {0.07f, 0.95f, 0.76f}, kHeadlight);
}

void scooter(MeshBuilder& m) {
  for (float z : {0.68f, -0.66f}) wheel(m, {0, 0.22f, z}, 0.22f, 0.12f, kSteel);
  m.box({-0.2f, 0.22f, -0.3f}, {0.2f, 0.32f, 0.45f}, paint(0.8f));  // floorboard
  // The rear wheel's top, at 0.44, is hidden inside this body, whose underside is at about 0.33
  // there.
  m.extrude_x({{-0.95f, 0.35f}, {-0.2f, 0.3f}, {-0.1f, 0.75f}, {-0.85f, 0.8f}}, -0.2f, 0.2f,
              paint());
  m.box({-0.17f, 0.75f, -0.78f}, {0.17f, 0.85f, -0.2f}, fixed(0.1f, 0.1f, 0.1f));  // seat
  m.extrude_x({{0.42f, 0.22f}, {0.62f, 0.3f}, {0.55f, 0.95f}, {0.42f, 0.95f}}, -0.22f, 0.22f,
              paint());  // shield
  // The steering column rises from the front axle to the handlebar.
  m.beam({0, 0.22f, 0.68f}, {0, 1.0f, 0.5f}, 0.07f, 0.07f, kSteel);
  m.beam({-0.35f, 1.02f, 0.5f}, {0.35f, 1.02f, 0.5f}, 0.04f, 0.04f, kDark);
  m.box({-0.08f, 0.88f, 0.56f}, {0.08f, 0.98f, 0.62f}, kHeadlight);
}

void quad(MeshBuilder& m) {
  for (float z : {0.68f, -0.68f})
    for (float s : {-1.0f, 1.0f}) wheel(m, {s * 0.43f, 0.28f, z}, 0.28f, 0.24f, kSteel);
  m.box({-0.32f, 0.32f, -0.75f}, {0.32f, 0.6f, 0.75f}, fixed(0.22f, 0.22f, 0.24f));  // frame
  // The fenders reach x = 0.55, level with the tyres' outer sides (0.43 + 0.12), and lie just
  // above the tyre tops at 0.56.
  m.box({-0.55f, 0.6f, 0.4f}, {0.55f, 0.68f, 0.98f}, paint());                 // front fenders
  m.box({-0.55f, 0.62f, -1.0f}, {0.55f, 0.7f, -0.4f}, paint());                // rear fenders
  m.box({-0.2f, 0.6f, 0.1f}, {0.2f, 0.85f, 0.45f}, paint(0.9f));               // tank
  m.box({-0.18f, 0.6f, -0.6f}, {0.18f, 0.8f, 0.1f}, fixed(0.1f, 0.1f, 0.1f));  // seat
  m.beam({0, 0.62f, 0.45f}, {0, 1.0f, 0.35f}, 0.06f, 0.06f, kSteel);
  m.beam({-0.45f, 1.0f, 0.35f}, {0.45f, 1.0f, 0.35f}, 0.04f, 0.04f, kDark);
  // Ends 0.02 ahead of the front fenders, so the lamps show on their front edge.
  pair(m, {0.18f, 0.6f, 0.97f}, {0.34f, 0.68f, 1.0f}, kHeadlight);
}

}  // namespace engine::models
