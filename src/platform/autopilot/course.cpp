#include "platform/autopilot/course.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/component.h"
#include "platform/core/game_names.h"
#include "platform/core/game_object.h"
#include "platform/core/moving.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/physics/hitch.h"
#include "platform/physics/parking_spot.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"

namespace engine::autopilot {

namespace {

glm::vec2 extent_xz(const Shape& s) {
  // Half-width of the box's shadow on the world x and z axes.
  glm::vec2 e(0.0f);
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 a = s.axes[i] * s.half[i];
    e.x += std::abs(a.x);
    e.y += std::abs(a.z);
  }
  if (s.round) e = glm::max(e, glm::vec2(s.half.x));
  return e;
}

Shape shape_of(const Collider& c, GameObject& o) {
  Shape s;
  const glm::quat q = o.rotation();
  s.center = o.position() + q * c.center;
  s.axes = glm::mat3_cast(q);
  s.object = &o;
  if (c.shape == Collider::Shape::sphere) {
    s.half = glm::vec3(c.size.x * 0.5f);
    s.round = true;
  } else if (c.shape == Collider::Shape::cylinder) {
    s.half = glm::vec3(c.size.x * 0.5f, c.size.y * 0.5f, c.size.x * 0.5f);
    // Upright (within a few degrees): its footprint is a disc.
    s.round = std::abs(s.axes[1].y) > 0.995f;
  } else {
    s.half = c.size * 0.5f;
  }
  return s;
}

const Moving* moving_of(const GameObject& o) {
  for (auto& c : o.components())
    if (const auto* m = dynamic_cast<const Moving*>(c.get()); m && c->enabled()) return m;
  return nullptr;
}

bool has_component_named(const GameObject& o, const std::string& type) {
  for (auto& c : o.components())
    if (c->type() && c->type()->name == type && c->enabled()) return true;
  return false;
}

// Objects a checkpoint swaps away while the vehicle is inside it: its closed
// barrier opens for the vehicle, so it is no wall to plan around.
std::set<const GameObject*> lifted_barriers(Scene& scene) {
  std::set<const GameObject*> out;
  scene.visit([&](GameObject& o) {
    if (!o.active()) return;
    for (auto& c : o.components()) {
      if (!c->type() || c->type()->name != game_names().checkpoint_type || !c->enabled()) continue;
      if (const FieldInfo* f = c->type()->field(game_names().checkpoint_closed_field))
        for (GameObject* g : f->objects(*c, -1)) out.insert(g);
    }
  });
  return out;
}

// A trailer hitched to the vehicle, or to a trailer hitched to it.
bool pulled_by(const GameObject& body, const GameObject* vehicle) {
  const GameObject* at = &body;
  for (int depth = 0; depth < 4 && at; ++depth) {
    const auto* h = at->get<Hitch>();
    if (!h || !h->enabled() || !h->tractor) return false;
    if (h->tractor == vehicle) return true;
    at = h->tractor;
  }
  return false;
}

bool under_any(const GameObject& o, const std::set<const GameObject*>& roots) {
  for (const GameObject* x = &o; x; x = x->parent())
    if (roots.count(x)) return true;
  return false;
}

}  // namespace

glm::vec2 Shape::min_xz() const {
  return glm::vec2(center.x, center.z) - extent_xz(*this);
}
glm::vec2 Shape::max_xz() const {
  return glm::vec2(center.x, center.z) + extent_xz(*this);
}

bool Shape::top_at(float x, float z, float& top) const {
  if (round && std::abs(axes[1].y) > 0.995f) {
    const float dx = x - center.x, dz = z - center.z, r = half.x;
    const float d2 = dx * dx + dz * dz;
    if (d2 > r * r) return false;
    // A sphere's cap, a cylinder's flat top.
    top = center.y + (half.y == half.x && half.z == half.x ? std::sqrt(r * r - d2) : half.y);
    return true;
  }
  // A vertical ray through the box, in the box's frame (slabs).
  const glm::vec3 origin(x, center.y + 1000.0f, z);
  const glm::vec3 o = glm::transpose(axes) * (origin - center);
  const glm::vec3 d = glm::transpose(axes) * glm::vec3(0.0f, -1.0f, 0.0f);
  float t0 = -1e30f, t1 = 1e30f;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-7f) {
      if (std::abs(o[i]) > half[i]) return false;
      continue;
    }
    float a = (-half[i] - o[i]) / d[i], b = (half[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  top = origin.y - t0;
  return true;
}

GameObject* find_vehicle(Scene& scene) {
  // The player's if there is one, else the first that drives.
  GameObject* found = nullptr;
  scene.visit([&](GameObject& o) {
    if (!o.active() || (found && found->tag() == game_names().vehicle_tag)) return;
    auto* rb = o.get<Rigidbody>();
    if (!rb || !rb->enabled()) return;
    const auto* v = o.get<Vehicle>();
    if (!(rb->vehicle || (v && v->powered()))) return;
    if (!found || o.tag() == game_names().vehicle_tag) found = &o;
  });
  return found;
}

Shape shape_now(const Course::Mover& m) {
  return shape_of(*m.collider, *m.object);
}

Course read_course(Scene& scene) {
  const GameNames& names = game_names();
  Course course;
  course.vehicle = find_vehicle(scene);
  const auto lifted = lifted_barriers(scene);
  scene.visit([&](GameObject& o) {
    if (!o.active()) return;
    for (auto& comp : o.components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      if (!c || !c->enabled()) continue;
      if (const Moving* m = moving_of(o)) {
        course.movers.push_back({&o, c, m});
        continue;
      }
      const std::string& tag = o.tag();
      Rigidbody* rb = o.find_in_parents<Rigidbody>();
      // The vehicle, what it pulls and what it carries move with it.
      if (rb && &rb->game_object() == course.vehicle) continue;
      if (rb && pulled_by(rb->game_object(), course.vehicle)) continue;
      if (tag == names.vehicle_tag || (tag == names.load_tag && rb)) continue;
      // A "Box" volume fails a truck that meets it (a ditch beside the road).
      const bool hazard = c->trigger ? (tag == names.hazard_volume_tag || tag == names.load_tag)
                                     : (tag == names.hazard_tag || tag == names.quiet_hazard_tag);
      if (rb && !rb->kinematic && !hazard) continue;
      const Shape s = shape_of(*c, o);
      if (c->trigger) {
        if (o.get<ParkingSpot>())
          ;  // read from its spot below: its volume is on only once parked
        else if (tag == names.goal_tag)
          course.goals.push_back(s);
        else if (has_component_named(o, names.bay_type) ||
                 (!names.gate_type.empty() && has_component_named(o, names.gate_type)))
          course.bays.push_back(s);  // a gate is driven into like a bay, then the next opens
        else if (hazard)
          course.hazards.push_back(s);
        else if (has_component_named(o, names.floor_sensor_type) && !tag.empty())
          course.keep_off.push_back(s);
      } else if (hazard) {
        course.hazards.push_back(s);
      } else if (!under_any(o, lifted)) {
        course.ground.push_back(s);
      }
    }
  });
  // Spots to park in, whether their volume is on or not.
  scene.visit([&](GameObject& o) {
    if (!o.active()) return;
    const auto* spot = o.get<ParkingSpot>();
    if (!spot || !spot->enabled()) return;
    const bool bay = has_component_named(o, game_names().bay_type);
    if (!bay && o.tag() != game_names().goal_tag) return;
    Shape s;
    const glm::quat q = o.rotation();
    s.center = o.position() + q * spot->center;
    s.axes = glm::mat3_cast(q);
    s.half = glm::vec3(spot->w * 0.5f, 1.0f, spot->l * 0.5f);
    s.center.y += 1.0f;
    s.object = &o;
    s.park.on = true;
    s.park.way = spot->way;
    s.park.tolerance = glm::radians(spot->tolerance);
    s.park.along_x = spot->w > spot->l;
    s.park.trailer = spot->trailer;
    (bay ? course.bays : course.goals).push_back(s);
  });
  // A floor sensor the vehicle stands in covers the whole floor: driven over, not around.
  if (course.vehicle) {
    const glm::vec3 v = course.vehicle->position();
    std::erase_if(course.keep_off, [&](const Shape& s) { return s.covers(v.x, v.z); });
  }
  return course;
}

}  // namespace engine::autopilot
