#pragma once
// What one successful build of a kept scene document learned, so that the next
// builds of the same document only make objects: every object's name, tag, flag
// and pose, every component's type and the field setters its entries name, in
// the order that build met them. It points into the document it came from and
// is dropped with it; only a build that got to the end fills it in. The first
// build of a document only notes that it built: a scene loaded once (most are)
// pays nothing for learning.
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/registry.h"

namespace engine {

struct ScenePlan {
  static constexpr std::uint32_t kTop = UINT32_MAX;  // a parent index: the scene root

  struct Object {
    const std::string* name;  // in the document
    std::uint32_t parent;
    std::uint32_t children;
    std::uint32_t components;
    bool active;
    std::string tag;
    glm::vec3 position;
    glm::quat rotation;
  };
  // One setter call of a component entry; no field: the entry's "enabled".
  struct Assign {
    const FieldInfo* field;
    const Json* value;
    std::string_view key;  // where a message points: the entry's key or the family
    int where_index;       // with the family's name: the number after it
    int index;
    bool enabled;
    std::function<void(Component&)> set;  // a plain value, read already
  };
  struct Component {
    const TypeInfo* type;
    std::uint32_t assigns_end;  // its setters end here in `assigns`
  };
  // An object or material a setter asked for by name, and what it was.
  struct Found {
    std::string name;
    std::uint32_t index;
  };

  bool built_once = false;
  bool ready = false;
  std::vector<Object> objects;  // in creation order: each after its parent
  std::vector<Component> components;
  std::vector<Assign> assigns;
  std::deque<Json> members;  // numbered family entries made from a pattern
  std::vector<Found> found_objects;
  std::vector<Found> found_materials;

  void clear() { *this = ScenePlan(); }
};

}  // namespace engine
