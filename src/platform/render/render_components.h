#pragma once
// What the renderer draws: meshes with materials, lights, the camera and its fog.
#include <glm/glm.hpp>
#include <string>
#include <utility>

#include "platform/core/component.h"
#include "platform/core/material.h"

namespace engine {

class Renderer : public Component {
 public:
  static void describe(TypeBuilder<Renderer>& t);
  std::string mesh = "box";      // a name of the model library ("box", "cone", "pickup", ...)
  glm::vec3 size{1.0f};          // the model's bounding box in metres
  glm::vec3 center{0.0f};        // where that box's centre sits in the object's frame
  Material* material = nullptr;  // shared with every renderer that names it
  // A hit's brief flash: drawn towards white for a third of a second after
  // `flashed_at` (the scene's scaled clock), blinking as it fades. A look only: the
  // material (and what the game reads of it) is untouched.
  double flashed_at = -1e9;
  float flash(double now) const;

  // The material this renderer draws with now.
  Material& current_material();
  // This object's own copy of its material, made on first use, so a tint touches
  // only this object.
  Material& material_instance();

 private:
  Material* own_ = nullptr;
};

// A light; switching the component off switches the light off.
class Light : public Component {
 public:
  static void describe(TypeBuilder<Light>& t);
  enum class Kind { point, directional, spot };
  Kind kind = Kind::point;
  glm::vec4 color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
};

class Camera : public Component {
 public:
  static void describe(TypeBuilder<Camera>& t);
  glm::vec4 background{0.5f, 0.7f, 0.9f, 1.0f};
  float fov = 60.0f;
  float near_plane = 0.1f;
  float far_plane = 1000.0f;
};

// Distance fog, set on the camera that draws it.
class Fog : public Component {
 public:
  static void describe(TypeBuilder<Fog>& t);
  glm::vec4 color{0.7f, 0.7f, 0.7f, 1.0f};
  float start = 40.0f;
  float end = 250.0f;
};

template <>
struct EnumNames<Light::Kind> {
  static constexpr std::pair<const char*, Light::Kind> names[] = {
      {"point", Light::Kind::point},
      {"directional", Light::Kind::directional},
      {"spot", Light::Kind::spot}};
};

}  // namespace engine
