/*
 * Names the drawing components' fields for the type builder and settles which material a renderer
 * uses: its own copy once made, else the shared one, else a default added to the scene.
 */
#include "platform/render/render_components.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace engine {

float Renderer::flash(double now) const {
  constexpr double kFlashTime = 0.35;
  const double since = now - flashed_at;
  if (since < 0.0 || since >= kFlashTime) return 0.0f;
  const auto k = static_cast<float>(1.0 - since / kFlashTime);
  // k falls from 1 at the hit to 0, and the blink factor stays between 0.2 and 1; halfway, k = 0.5
  // gives 0.5 * (0.6 + 0.4 * cos 6), about 0.49.
  return k * (0.6f + 0.4f * std::cos(k * 12.0f));
}

Material& Renderer::current_material() {
  if (own_) return *own_;
  if (!material) material = &scene().add_material("default");
  return *material;
}

Material& Renderer::material_instance() {
  // Once this copy exists it wins in current_material, so a later change to `material` no longer
  // alters what is drawn.
  if (!own_) own_ = &scene().copy_material(current_material());
  return *own_;
}

void Renderer::describe(TypeBuilder<Renderer>& t) {
  t.field("mesh", &Renderer::mesh)
      .field("size", &Renderer::size)
      .field("center", &Renderer::center)
      .field("material", &Renderer::material)
      .optional();
}
KERB_COMPONENT(Renderer)

void Light::describe(TypeBuilder<Light>& t) {
  t.field("kind", &Light::kind)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range);
}
KERB_COMPONENT(Light)

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("background", &Camera::background)
      .field("fov", &Camera::fov)
      .field("near", &Camera::near_plane)
      .field("far", &Camera::far_plane);
}
KERB_COMPONENT(Camera)

void Fog::describe(TypeBuilder<Fog>& t) {
  t.field("color", &Fog::color).field("start", &Fog::start).field("end", &Fog::end);
}
KERB_COMPONENT(Fog)

}  // namespace engine
