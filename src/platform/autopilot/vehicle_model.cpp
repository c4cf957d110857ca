/*
 * Turns a vehicle's colliders and wheels into planar measurements, then answers pose questions
 * from them. read_vehicle measures the body's extent, picks the rear axle as reference and takes
 * its distances from there; read_trailer does the same for a hitched body. pose_of, trailer_pose
 * and trailer_turn rely on those offsets, so a model has to be read first. Footprint covers the
 * resulting rectangle with circles and edge points, fixed at construction and placed by a pose on
 * each query.
 */
#include "platform/autopilot/vehicle_model.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/physics/hitch.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"

namespace engine::autopilot {

namespace {

// The physics places the wheels at the chassis corners: a wheel radius of half
// the chassis half-height (0.3 to 0.6 m), 1.2 radii in from each end, and steers
// the front pair up to half a radian; its engine gives 4 m/s² at full throttle.
constexpr float kSteerLock = 0.5f;
constexpr float kEngineAccel = 4.0f;

// Climbs from the collider's object to just below `top`, applying each local rotation before its
// offset. The pose of `top` itself stays out, which keeps the result in the body's frame.
void grow_to(glm::vec2& lo, glm::vec2& hi, const Collider& c, const GameObject& o,
             const GameObject& top) {
  // The collider's box in the body's frame, from the local transforms.
  glm::vec3 pos(0.0f);
  glm::quat rot(1.0f, 0.0f, 0.0f, 0.0f);
  for (const GameObject* x = &o; x && x != &top; x = x->parent()) {
    pos = x->local_rotation() * pos + x->local_position();
    rot = x->local_rotation() * rot;
  }
  const glm::vec3 size =
      c.shape == Collider::Shape::box ? c.size : glm::vec3(c.size.x, c.size.y, c.size.x);
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sz = -1; sz <= 1; sz += 2) {
      const glm::vec3 corner =
          pos + rot * (c.center + glm::vec3(sx * size.x, 0.0f, sz * size.z) * 0.5f);
      lo = glm::min(lo, glm::vec2(corner.x, corner.z));
      hi = glm::max(hi, glm::vec2(corner.x, corner.z));
    }
}

// The solid colliders of a body in its own frame, down the tree until another
// body begins; `first` is the body's own first collider.
void body_extent(const GameObject& body, glm::vec2& lo, glm::vec2& hi, const Collider** first) {
  auto walk = [&](auto&& self, const GameObject& o) -> void {
    if (&o != &body && o.get<Rigidbody>()) return;
    if (!o.active_self()) return;
    for (auto& comp : o.components())
      if (auto* c = dynamic_cast<const Collider*>(comp.get()); c && c->enabled() && !c->trigger) {
        // Only a collider on the body itself qualifies, since read_vehicle uses its size and
        // centre without any child transform.
        if (&o == &body && first && !*first) *first = c;
        grow_to(lo, hi, *c, o, body);
      }
    for (auto& child : o.children()) self(self, *child);
  };
  walk(walk, body);
}

// Front and rear axle positions (z, object frame) from a vehicle's wheels.
bool axles(const Vehicle& v, float& front, float& rear) {
  if (v.wheels.empty()) return false;
  float mean = 0.0f;
  for (const glm::vec3& w : v.wheels) mean += w.z;
  mean /= static_cast<float>(v.wheels.size());
  float fz = 0.0f, rz = 0.0f;
  int fn = 0, rn = 0;
  for (const glm::vec3& w : v.wheels) {
    // Wheels at one z all fall in the rear group, the centimetre absorbing rounding in the mean;
    // front then equals rear. Axles at 2, -1 and -2 with two wheels each have mean -0.33, giving
    // front 2 and rear -1.5.
    if (w.z > mean + 0.01f)
      fz += w.z, ++fn;
    else
      rz += w.z, ++rn;
  }
  rear = rn ? rz / rn : mean;
  front = fn ? fz / fn : mean;
  return true;
}

void read_trailer(const GameObject& vehicle, const Pose& at, VehicleModel& m) {
  const GameObject* found = nullptr;
  const Hitch* hitch = nullptr;
  vehicle.scene().visit([&](GameObject& o) {
    if (found || !o.active()) return;
    if (auto* h = o.get<Hitch>();
        h && h->enabled() && h->tractor == &vehicle && o.get<Rigidbody>()) {
      found = &o;
      hitch = h;
    }
  });
  if (!found) return;
  TrailerModel& t = m.trailer;
  t.present = true;
  t.object = found;
  glm::vec2 lo(1e9f), hi(-1e9f);
  body_extent(*found, lo, hi, nullptr);
  float front_axle = 0.0f, rear_axle = 0.0f;
  if (const Vehicle* v = found->get<Vehicle>(); v && axles(*v, front_axle, rear_axle))
    t.ref_z = 0.5f * (front_axle + rear_axle);  // one pair, or the middle of a tandem
  else
    t.ref_z = lo.y + 0.2f * (hi.y - lo.y);
  // trailer_turn divides by this length, so it is kept at half a metre or more.
  t.length = std::max(hitch->coupling.z - t.ref_z, 0.5f);
  t.half_width = std::max(-lo.x, hi.x);
  t.front = hi.y - t.ref_z;
  t.rear = t.ref_z - lo.y;
  t.max_angle = glm::radians(std::min(hitch->yaw_limit, 60.0f));
  const glm::vec3 c = found->position() + found->rotation() * hitch->coupling;
  // Projected on the heading and negated: a coupling 1 m behind the rear axle gives +1.
  t.hitch = -glm::dot(glm::vec2(c.x, c.z) - at.pos(), at.forward());
}

}  // namespace

VehicleModel read_vehicle(const GameObject& vehicle) {
  VehicleModel m;
  const Collider* chassis = nullptr;
  glm::vec2 lo(1e9f), hi(-1e9f);
  body_extent(vehicle, lo, hi, &chassis);
  // Without a solid collider on the object itself the model keeps its defaults, and no trailer is
  // looked for.
  if (!chassis) return m;
  float front_axle = 0.0f, rear_axle = 0.0f;
  const Vehicle* v = vehicle.get<Vehicle>();
  const auto* rb = vehicle.get<Rigidbody>();
  // A single axle gives equal positions and would make the wheelbase zero, so it takes the chassis
  // estimate below.
  if (v && axles(*v, front_axle, rear_axle) && front_axle > rear_axle) {
    m.wheelbase = front_axle - rear_axle;
    m.max_steer = glm::radians(v->max_steer);
    m.engine_accel = v->engine_force / std::max(rb ? rb->mass : 1.0f, 1.0f);
    m.ref_z = rear_axle;
  } else {
    const glm::vec3 half = chassis->size * 0.5f;
    // For a chassis 1 m high and 4 m long, 0.25 is raised to 0.3, the axles sit 1.64 m from its
    // centre and the wheelbase is 3.28 m.
    const float radius = std::clamp(0.5f * half.y, 0.3f, 0.6f);
    const float axle = std::max(half.z - 1.2f * radius, 0.1f);
    m.wheelbase = 2.0f * axle;
    m.max_steer = kSteerLock;
    m.engine_accel = kEngineAccel;
    m.ref_z = chassis->center.z - axle;
  }
  m.half_width = std::max(-lo.x, hi.x);
  m.front = hi.y - m.ref_z;
  m.rear = m.ref_z - lo.y;
  // pose_of uses ref_z, so this has to follow the branch above.
  read_trailer(vehicle, pose_of(vehicle, m), m);
  if (m.trailer.present) m.reverses = false;  // reversing a trailer is for people
  return m;
}

Pose pose_of(const GameObject& vehicle, const VehicleModel& model) {
  const glm::vec3 f = vehicle.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  Pose p;
  p.heading = std::atan2(f.x, f.z);
  const glm::vec3 at = vehicle.position();
  // forward() reads the heading, so that has to be set first; its y component is world z.
  p.x = at.x + p.forward().x * model.ref_z;
  p.z = at.z + p.forward().y * model.ref_z;
  return p;
}

float trailer_heading(const VehicleModel& model, const Pose& vehicle) {
  if (!model.trailer.present) return vehicle.heading;
  // Reads the object's present rotation, so the trailer found by read_vehicle must still exist.
  const glm::vec3 f = model.trailer.object->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  return std::atan2(f.x, f.z);
}

Pose trailer_pose(const VehicleModel& model, const Pose& tractor, float heading) {
  const glm::vec2 coupling = tractor.pos() - tractor.forward() * model.trailer.hitch;
  Pose p;
  p.heading = heading;
  const glm::vec2 axle = coupling - p.forward() * model.trailer.length;
  p.x = axle.x;
  p.z = axle.y;
  return p;
}

float trailer_turn(const VehicleModel& model, const Pose& tractor, float heading, float k) {
  // The coupling's motion across the trailer's axis swings the trailer about its axle.
  const float d = tractor.heading - heading;
  // With the rig straight, hitch 1, k 0.1 and length 6 this is -0.017: a coupling behind the axle
  // first swings the trailer against the turn.
  return (std::sin(d) - model.trailer.hitch * k * std::cos(d)) / model.trailer.length;
}

Footprint::Footprint(const TrailerModel& t, float grow)
    : half_width_(t.half_width + grow), front_(t.front + grow), rear_(t.rear + grow) {
  build();
}

Footprint::Footprint(const VehicleModel& model, float grow)
    : half_width_(model.half_width + grow), front_(model.front + grow), rear_(model.rear + grow) {
  build();
}

void Footprint::build() {
  // Circles no more than 8 cm wider than the body at their centres.
  const float length = front_ + rear_;
  // A circle through the corners of its strip has radius² = half strip² + half width². Half width
  // 0.9 and length 4 give 0.388 here, so six strips of 0.667 m and a radius of 0.96.
  const float half_seg_max =
      std::sqrt((half_width_ + 0.08f) * (half_width_ + 0.08f) - half_width_ * half_width_);
  const int n = std::max(1, static_cast<int>(std::ceil(length / (2.0f * half_seg_max))));
  const float seg = length / static_cast<float>(n);
  const float radius = std::sqrt(0.25f * seg * seg + half_width_ * half_width_);
  for (int i = 0; i < n; ++i)
    circles_.push_back({-rear_ + seg * (static_cast<float>(i) + 0.5f), radius});
  // Edge points every 0.15 m or closer.
  auto run = [&](glm::vec2 a, glm::vec2 b) {
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / 0.15f)));
    // The end point is left out because the next side starts with it.
    for (int i = 0; i < steps; ++i)
      edge_.push_back(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)));
  };
  const glm::vec2 c0(-half_width_, -rear_), c1(half_width_, -rear_), c2(half_width_, front_),
      c3(-half_width_, front_);
  run(c0, c1);
  run(c1, c2);
  run(c2, c3);
  run(c3, c0);
}

// Goes round in the same order as the edge in build(), so neighbours in `out` share a side.
void Footprint::corners(const Pose& p, glm::vec2 out[4]) const {
  const glm::vec2 s = p.side() * half_width_, f = p.forward();
  out[0] = p.pos() - s - f * rear_;
  out[1] = p.pos() + s - f * rear_;
  out[2] = p.pos() + s + f * front_;
  out[3] = p.pos() - s + f * front_;
}

}  // namespace engine::autopilot
