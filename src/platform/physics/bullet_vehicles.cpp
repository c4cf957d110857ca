#include "platform/physics/bullet_vehicles.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/vehicle.h"

namespace engine::bullet {

namespace {

// The default car's tuning is per kilogram of chassis, as it always was.
constexpr float kDefaultEnginePerKg = 4.0f;  // N/kg at full throttle
constexpr float kDefaultBrakeDecel = 8.0f;   // m/s² with the brake held
constexpr float kDefaultIdleDecel = 0.8f;    // m/s² off the throttle
constexpr float kDefaultTopSpeed = 14.0f;
constexpr float kDefaultSteer = 0.5f;  // rad, at once
constexpr float kDefaultRideHeight = 0.15f;
constexpr float kMaxSuspensionForcePerKg = 40.0f;
// Compression is damped less than extension, so a bump is taken up softly.
constexpr float kCompressionShare = 0.6f;
// Throttle against the motion brakes above this speed, below it it drives.
constexpr float kReverseBrakeSpeed = 0.5f;
// Below this speed, with the brake held, the vehicle stands as a parked one does.
// Bullet's brake only cancels the speed it finds at the end of a step, so a body
// on tilted springs or on a joint would creep a few millimetres a second.
constexpr float kHoldSpeed = 0.1f;

// The default raycaster stands the wheels on trigger volumes: over a goal the
// vehicle would lose the ground. This one sees solid things only, never its own
// body nor one hitched to it.
class SolidGroundRaycaster final : public btVehicleRaycaster {
 public:
  SolidGroundRaycaster(btCollisionWorld& world, const btRigidBody& own)
      : world_(world), own_(own) {}

  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
      Closest(const btVector3& f, const btVector3& t, const btRigidBody& own)
          : ClosestRayResultCallback(f, t), own(own) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!co->hasContactResponse() || co == &own) return false;
        const Entry* mine = entry_of(&own);
        const Entry* e = entry_of(co);
        if (e && mine && e->owner && e->owner == mine->owner) return false;
        return own.checkCollideWithOverride(co);  // not the body it is hitched to
      }
      const btRigidBody& own;
    };
    Closest ray(from, to, own_);
    world_.rayTest(from, to, ray);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
  }

 private:
  btCollisionWorld& world_;
  const btRigidBody& own_;
};

float approach(float now, float target, float rate, float dt) {
  if (rate <= 0.0f) return target;
  const float step = rate * dt;
  return now < target ? std::min(now + step, target) : std::max(now - step, target);
}

}  // namespace

Tuning tuning_of(const Vehicle& v) {
  Tuning t;
  t.drive_front = v.drive == "front" || v.drive == "all";
  t.drive_rear = v.drive == "rear" || v.drive == "all";
  t.engine_force = v.engine_force;
  t.top_speed = v.top_speed;
  t.reverse_force = v.reverse_force;
  t.reverse_speed = v.reverse_speed;
  t.brake_force = v.brake_force;
  t.rolling_resistance = v.rolling_resistance;
  t.max_steer = glm::radians(v.max_steer);
  t.steer_speed = glm::radians(v.steer_speed);
  t.radius = v.wheel_radius;
  t.rest = v.suspension_rest;
  t.stiffness = v.suspension_stiffness;
  t.relaxation = v.suspension_damping * 2.0f * std::sqrt(v.suspension_stiffness);
  t.compression = t.relaxation * kCompressionShare;
  t.travel = v.suspension_travel;
  t.friction_slip = v.friction_slip;
  t.roll_influence = v.roll_influence;
  t.brake_ramp = v.brake_ramp;
  t.throttle_brakes = true;
  t.wheels = v.wheels;
  return t;
}

Tuning default_tuning(float mass, const glm::vec3& c, const glm::vec3& size) {
  Tuning t;
  t.engine_force = kDefaultEnginePerKg * mass;
  t.top_speed = kDefaultTopSpeed;
  t.reverse_force = t.engine_force;
  t.reverse_speed = kDefaultTopSpeed;
  t.brake_force = kDefaultBrakeDecel * mass;
  t.rolling_resistance = kDefaultIdleDecel * mass;
  t.max_steer = kDefaultSteer;
  t.steer_speed = 0.0f;
  t.relaxation = 5.5f;  // about half of critical
  t.compression = 3.3f;
  t.travel = t.rest;
  const glm::vec3 half = size * 0.5f;
  t.radius = std::clamp(0.5f * half.y, 0.3f, 0.6f);
  const float sag = kGravity / (4.0f * t.stiffness);  // each wheel carries a quarter
  const float above_floor =
      std::clamp(t.rest - sag + t.radius - kDefaultRideHeight, 0.0f, 2.0f * half.y);
  const float y = c.y - half.y + above_floor;
  const float x = std::max(half.x - 0.15f, 0.1f);
  const float z = std::max(half.z - 1.2f * t.radius, 0.1f);
  t.wheels = {{x, y, c.z + z}, {-x, y, c.z + z}, {x, y, c.z - z}, {-x, y, c.z - z}};
  return t;
}

VehicleRig::VehicleRig(btDynamicsWorld& world, Entry& entry, Tuning tuning)
    : world_(world), entry_(entry), tuning_(std::move(tuning)) {
  btRaycastVehicle::btVehicleTuning bt_tuning;
  bt_tuning.m_suspensionStiffness = tuning_.stiffness;
  bt_tuning.m_suspensionDamping = tuning_.relaxation;
  bt_tuning.m_suspensionCompression = tuning_.compression;
  bt_tuning.m_maxSuspensionTravelCm = tuning_.travel * 100.0f;
  bt_tuning.m_frictionSlip = tuning_.friction_slip;
  bt_tuning.m_maxSuspensionForce = kMaxSuspensionForcePerKg * entry.mass;

  raycaster_ = std::make_unique<SolidGroundRaycaster>(world, *entry.body);
  car_ = std::make_unique<btRaycastVehicle>(bt_tuning, entry.body.get(), raycaster_.get());
  car_->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward

  float mean_z = 0.0f;
  for (const glm::vec3& w : tuning_.wheels) mean_z += w.z;
  if (!tuning_.wheels.empty()) mean_z /= static_cast<float>(tuning_.wheels.size());
  const btVector3 down(0, -1, 0), axle(-1, 0, 0);
  for (const glm::vec3& w : tuning_.wheels) {
    const bool front = w.z > mean_z + 0.01f;
    front_.push_back(front);
    steered_.push_back(front && tuning_.max_steer > 0.0f);
    if (front ? tuning_.drive_front : tuning_.drive_rear) ++driven_;
    btWheelInfo& info = car_->addWheel(bt(w - entry.com), down, axle, tuning_.rest, tuning_.radius,
                                       bt_tuning, front);
    info.m_rollInfluence = tuning_.roll_influence;
  }
  set_live(entry.role == Role::dynamic);
}

VehicleRig::~VehicleRig() {
  set_live(false);
}

void VehicleRig::set_live(bool live) {
  held_ = false;
  if (live == live_) return;
  if (live)
    world_.addAction(car_.get());
  else
    world_.removeAction(car_.get());
  live_ = live;
}

void VehicleRig::reset() {
  car_->resetSuspension();
  steer_ = 0.0f;
  brake_level_ = 0.0f;
  held_ = false;
}

float VehicleRig::speed() const {
  return car_->getCurrentSpeedKmHour() / 3.6f;
}

void VehicleRig::drive(const VehicleInput& asked, float dt) {
  if (!live_) {
    apply(0.0f, 0.0f);
    return;
  }
  const VehicleInput in = on_grid(asked);  // what a replay of this drive holds
  float throttle = in.throttle;
  steer_ = approach(steer_, in.steer * tuning_.max_steer, tuning_.steer_speed, dt);
  const float v = speed();
  float brake = in.brake ? 1.0f : 0.0f;
  // Against the motion the pedal brakes first; reverse once nearly stopped.
  if (tuning_.throttle_brakes && !in.brake && throttle * v < 0.0f &&
      std::abs(v) > kReverseBrakeSpeed) {
    brake = std::abs(throttle);
    throttle = 0.0f;
  }
  // Air brakes build up over a moment; letting go is at once.
  if (brake > brake_level_ && tuning_.brake_ramp > 0.0f)
    brake_level_ = std::min(brake, brake_level_ + dt / tuning_.brake_ramp);
  else
    brake_level_ = brake;
  float force = 0.0f;
  float top = tuning_.top_speed;
  if (entry_.vehicle && entry_.vehicle->speed_limit > 0.0f)
    top = std::min(top, entry_.vehicle->speed_limit);
  if (brake_level_ == 0.0f && throttle > 0.0f && v < top)
    force = throttle * tuning_.engine_force;
  else if (brake_level_ == 0.0f && throttle < 0.0f && v > -tuning_.reverse_speed)
    force = throttle * tuning_.reverse_force;
  float brake_n = brake_level_ * tuning_.brake_force;
  if (brake_level_ == 0.0f && throttle == 0.0f) brake_n = tuning_.rolling_resistance;
  apply(force, brake_n * dt);
  update_hold();
}

void VehicleRig::update_hold() {
  const bool hold = brake_level_ >= 1.0f && std::abs(speed()) < kHoldSpeed;
  held_ = hold;
}

void VehicleRig::after_step() {
  if (!held_ || !live_) return;
  // Stopped on the brake: what speed across the ground the brake left is taken
  // out, so nothing carries over into the next step.
  btRigidBody& b = *entry_.body;
  const btVector3 v = b.getLinearVelocity(), w = b.getAngularVelocity();
  b.setLinearVelocity(btVector3(0, v.y(), 0));
  b.setAngularVelocity(btVector3(w.x(), 0, w.z()));
}

void VehicleRig::follow_brake(float level, bool tractor_held, float dt) {
  if (!live_) {
    apply(0.0f, 0.0f);
    return;
  }
  brake_level_ = level;
  const float brake_n = level > 0.0f ? level * tuning_.brake_force : tuning_.rolling_resistance;
  apply(0.0f, brake_n * dt);
}

void VehicleRig::apply(float force, float brake_impulse) {
  const int n = wheel_count();
  const float per_driven = driven_ > 0 ? force / static_cast<float>(driven_) : 0.0f;
  const float per_wheel_brake = n > 0 ? brake_impulse / static_cast<float>(n) : 0.0f;
  for (int i = 0; i < n; ++i) {
    const bool driven = front_[i] ? tuning_.drive_front : tuning_.drive_rear;
    car_->applyEngineForce(driven ? per_driven : 0.0f, i);
    car_->setBrake(per_wheel_brake, i);
    car_->setSteeringValue(steered_[i] ? steer_ : 0.0f, i);
  }
}

void VehicleRig::publish(Vehicle* v) {
  if (!v) return;
  v->speed = live_ ? speed() : 0.0f;
  v->steer_angle = glm::degrees(steer_);
  const std::size_t n = tuning_.wheels.size();
  v->wheel_spin.resize(n);
  v->wheel_hub.resize(n);
  v->wheel_turn.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const btWheelInfo& w = car_->getWheelInfo(static_cast<int>(i));
    v->wheel_spin[i] = w.m_rotation;
    // In the object's frame: the body's frame sits at the centre of mass.
    v->wheel_hub[i] = gl(w.m_chassisConnectionPointCS +
                         w.m_wheelDirectionCS * w.m_raycastInfo.m_suspensionLength) +
                      entry_.com;
    v->wheel_turn[i] = glm::angleAxis(w.m_steering, glm::vec3(0, 1, 0)) *
                       glm::angleAxis(w.m_rotation, glm::vec3(1, 0, 0));
  }
}

}  // namespace engine::bullet
