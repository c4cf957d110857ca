#pragma once
// The builders behind the model library, in metres, y up, +z forward, standing on
// y = 0. The library fits each to the unit box.
#include "platform/render/mesh_builder.h"

namespace engine::models {

// Colours shared by every model, so glass, tyres and lamps match across them.
inline const glm::vec4 kGlass = fixed(0.16f, 0.22f, 0.30f);
inline const glm::vec4 kTyre = fixed(0.07f, 0.07f, 0.08f);
inline const glm::vec4 kSteel = fixed(0.72f, 0.74f, 0.76f);
inline const glm::vec4 kDark = fixed(0.16f, 0.16f, 0.18f);
inline const glm::vec4 kHeadlight = fixed(1.0f, 0.95f, 0.78f);
inline const glm::vec4 kTailLight = fixed(0.80f, 0.08f, 0.06f);
inline const glm::vec4 kWhite = fixed(0.93f, 0.93f, 0.93f);

// A wheel about an axle along x: a faceted tyre, a rim and five spokes on each
// side, so a turning wheel shows that it turns.
void wheel(MeshBuilder& m, const glm::vec3& centre, float radius, float width,
           const glm::vec4& rim);

// Vehicles; `wheels` false leaves the wheels off (they are separate objects then).
void pickup(MeshBuilder& m, bool wheels);
void sedan(MeshBuilder& m, bool wheels);
void hatchback(MeshBuilder& m, bool wheels);
void tractor(MeshBuilder& m, bool wheels);
void trailer(MeshBuilder& m, bool wheels);
void bike(MeshBuilder& m);
void scooter(MeshBuilder& m);
void quad(MeshBuilder& m);

// Things on the lot and the road.
void cone(MeshBuilder& m);
void barrel(MeshBuilder& m);
void crate(MeshBuilder& m);
void barrier(MeshBuilder& m);
void lamp_post(MeshBuilder& m);
void oil(MeshBuilder& m);
void kerb(MeshBuilder& m);
void bay(MeshBuilder& m);
void goal(MeshBuilder& m);
void flag(MeshBuilder& m);
void fence(MeshBuilder& m);
void ramp(MeshBuilder& m);

// The town and its road markings.
void building(MeshBuilder& m);
void house(MeshBuilder& m);
void tree(MeshBuilder& m);
void hill(MeshBuilder& m);
void line(MeshBuilder& m);
void dashes(MeshBuilder& m);
void zebra(MeshBuilder& m);
void arrow(MeshBuilder& m);

}  // namespace engine::models
