// Vehicles on the Bullet world: a trailer on its coupling, drawn wheels, loads
// that ride, one hit per touch, and runs that repeat bit for bit.
#include "platform/physics/vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "physics_engine.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/carried.h"
#include "platform/physics/chase_camera.h"
#include "platform/physics/hitch.h"
#include "platform/physics/physics.h"
#include "platform/physics/speed_limit.h"

namespace {

using engine::Collider;
using engine::GameObject;
using engine::Hitch;
using engine::Rigidbody;
using engine::Vehicle;

// Counts enter callbacks alone, whatever was touched, so a contact that the world takes as still
// going on adds nothing.
class Hits : public engine::Component {
 public:
  int hits = 0;
  void on_collision_enter(GameObject&) override { ++hits; }
};

class Vehicles : public ::testing::Test {
 protected:
  void SetUp() override { make(); }

  // Assigning over `e` destroys the engine before it along with its scene, so an object pointer or
  // reference taken before this call must not be used after it.
  void make() { e = physics_engine(); }

  engine::Scene& scene() { return *e->scene(); }
  // `at` is a world position even under a parent, since the object is attached first and placed
  // after: "Mark" at {0, 6, 0} under a box at {0, 5, 0} stands 1 m above it.
  GameObject& object(const std::string& name, glm::vec3 at, GameObject* parent = nullptr) {
    GameObject& o = parent ? parent->add_child(name) : scene().add_object(name);
    o.set_position(at);
    return o;
  }
  // `size` is the full extent and `center` an offset from the object's origin, so a box reaches
  // half of `size` to either side of it.
  Collider& collider(GameObject& o, glm::vec3 size, glm::vec3 center = glm::vec3(0.0f)) {
    Collider& c = o.add<Collider>();
    c.size = size;
    c.center = center;
    return c;
  }
  // One metre thick and centred at -0.5, which puts the top at y = 0, the level the height checks
  // count from. It reaches 200 m from the origin each way.
  void ground() { collider(object("Ground", {0, -0.5f, 0}), {400, 1, 400}); }

  // A car on four wheels with a chase camera ("Cam", its one child) 8 m behind it.
  GameObject& chased_car() {
    GameObject& car = object("Car", {0, 0.3f, 0});
    car.add<Rigidbody>().mass = 1250;
    Vehicle& v = car.add<Vehicle>();
    // Mounts in the car's own frame, front pair first, with +x to the right and +z ahead.
    v.wheels = {{0.79f, 0.58f, 1.28f},
                {-0.79f, 0.58f, 1.28f},
                {0.79f, 0.58f, -1.25f},
                {-0.79f, 0.58f, -1.25f}};
    // The underside is 0.615 - 0.275 = 0.34 m above the car's origin, so on flat ground the wheels
    // carry the car and not this box.
    collider(car, {1.76f, 0.55f, 4.1f}, {0, 0.615f, 0});
    GameObject& cam = object("Cam", {0, 3.5f, -8}, &car);
    engine::ChaseCamera& c = cam.add<engine::ChaseCamera>();
    c.target = &car;
    c.top_height = 20;
    return car;
  }

  // A tractor with its trailer hitched behind, ground level y = 0 in both frames.
  struct Rig {
    // Both pointers are borrowed from the scene and end with the engine that holds it.
    GameObject* tractor;
    GameObject* trailer;
  };
  // Builds the rig facing +z. The trailer's offset is in world axes, so a tractor turned before
  // this point would not have its trailer behind it.
  Rig rig(glm::vec3 at) {
    GameObject& t = object("Tractor", at);
    Rigidbody& rb = t.add<Rigidbody>();
    rb.mass = 7000;
    Vehicle& v = t.add<Vehicle>();
    v.engine_force = 16500;
    v.top_speed = 16;
    v.brake_force = 38000;
    v.reverse_force = 9000;
    // The straight reversing test leans on this value: its bound of 3.1 is this speed and a little
    // slack.
    v.reverse_speed = 3;
    v.rolling_resistance = 2500;
    v.max_steer = 30;
    v.steer_speed = 50;
    v.center_of_mass = {0, 1.1f, 0.6f};
    v.wheel_radius = 0.52f;
    v.suspension_rest = 0.4f;
    v.suspension_stiffness = 20;
    v.friction_slip = 1.2f;
    v.wheels = {{1.04f, 0.84f, 1.9f},   {-1.04f, 0.84f, 1.9f}, {1.04f, 0.84f, -1.3f},
                {-1.04f, 0.84f, -1.3f}, {1.04f, 0.84f, -2.4f}, {-1.04f, 0.84f, -2.4f}};
    collider(t, {2.5f, 2.45f, 2.1f}, {0, 1.73f, 1.95f});

    GameObject& tr = object("Trailer", at + glm::vec3(0, 0, -5.3f), &t);
    Rigidbody& trb = tr.add<Rigidbody>();
    trb.mass = 2500;
    trb.friction = 0.6f;
    Vehicle& tv = tr.add<Vehicle>();
    // The trailer gets no push of its own and moves only as the coupling pulls or pushes it,
    // though it does have brakes.
    tv.drive = "none";
    tv.max_steer = 0;
    tv.brake_force = 14000;
    tv.wheel_radius = 0.5f;
    tv.suspension_rest = 0.4f;
    tv.suspension_stiffness = 20;
    tv.friction_slip = 1.2f;
    tv.wheels = {{1.06f, 0.82f, -2.6f},
                 {-1.06f, 0.82f, -2.6f},
                 {1.06f, 0.82f, -3.7f},
                 {-1.06f, 0.82f, -3.7f}};
    Hitch& h = tr.add<Hitch>();
    h.tractor = &t;
    // In the trailer's frame this is 1 m back from the deck's front edge. With the trailer 5.3 m
    // behind, it falls 1.8 m behind the tractor's origin, between the two rear axles.
    h.coupling = {0, 1.06f, 3.5f};
    // The front corners are about 1.6 m from the coupling (1 m ahead, 1.25 m aside), so in a swing
    // they reach z = -0.2 of the tractor at most. The cab's back is at 0.9, so the deck can fold
    // without striking it.
    collider(tr, {2.5f, 0.25f, 9}, {0, 1.275f, 0});
    return {&t, &tr};
  }
  GameObject& load(GameObject& parent, glm::vec3 at) {
    GameObject& l = object("Load", at, &parent);
    Rigidbody& rb = l.add<Rigidbody>();
    rb.mass = 300;
    rb.friction = 0.55f;
    collider(l, {1.6f, 1.6f, 1.6f});
    return l;
  }

  // Replaces the whole input, which then holds through later steps until the next call. Leaving
  // out `brake` therefore releases a brake set before.
  void drive(float throttle, float steer, bool brake = false) {
    e->input() = {throttle, steer, brake};
  }
  // The frame lasts exactly one fixed step, so frames and physics steps go one to one and a test
  // can count them.
  void step() { e->frame(engine::Engine::kFixedStep); }
  template <class F>
  void seconds(double s, F&& each) {
    // Rounded, since the division may fall just short: 5.9999 must give 6 steps, not 5. `each`
    // runs after its step, so it sees the new state, and input it sets counts from the next step.
    for (long i = std::lround(s / engine::Engine::kFixedStep); i > 0; --i) {
      step();
      each();
    }
  }
  void seconds(double s) {
    seconds(s, [] {});
  }
  // Degrees from +z towards +x: 0 facing +z, 90 facing +x, rising in a right turn. Differences are
  // not wrapped, so 179 against -179 reads as 358; compare headings only well away from the half
  // turn.
  static float heading(const GameObject& o) {
    const glm::vec3 f = o.forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }

  std::unique_ptr<engine::Engine> e;
};

TEST_F(Vehicles, TheTrailerSwingsInATurnComesBackInLineAndNeverPassesItsLimit) {
  ground();
  Rig r = rig({0, 0.2f, 0});
  Hitch& hitch = *r.trailer->get<Hitch>();
  seconds(1);
  EXPECT_NEAR(hitch.angle, 0.0f, 0.2f);
  float widest = 0.0f;
  // Never reset, so `widest` covers every watched phase together, and the last bound holds for the
  // forward turn as well as for the reversing.
  auto watch = [&] { widest = std::max(widest, std::abs(hitch.angle)); };

  drive(1, 0);
  seconds(4, watch);
  EXPECT_GT(r.tractor->get<Vehicle>()->speed, 5.0f);
  drive(0.3f, 1);
  seconds(3, watch);
  EXPECT_GT(widest, 15.0f) << "swings out in the turn";
  drive(0.3f, 0);
  seconds(8, watch);
  EXPECT_LT(std::abs(hitch.angle), 3.0f) << "back in line";

  // Reversing at full lock folds it up to the limit, and no further.
  drive(0, 0, true);
  seconds(3);
  const glm::vec3 stopped = r.tractor->position();
  drive(-1, 1);
  seconds(10, watch);
  EXPECT_GT(glm::length(r.tractor->position() - stopped), 2.0f) << "it reverses";
  EXPECT_GT(widest, 40.0f);
  // `rig` leaves the hitch's limit at its default, so this bound has to move if that default does.
  EXPECT_LE(widest, 75.5f) << "the coupling's limit holds";
}

// A pushed trailer is unstable: a small angle grows as the rig backs. Staying under 3 degrees
// shows that nothing in the set-up pulls it to one side.
TEST_F(Vehicles, ReversingStraightBacksTheTrailerAlongItsLine) {
  ground();
  Rig r = rig({0, 0.2f, 0});
  seconds(1);
  drive(-1, 0);
  seconds(6);
  EXPECT_LT(r.tractor->position().z, -8.0f);
  EXPECT_LT(std::abs(r.trailer->get<Hitch>()->angle), 3.0f);
  EXPECT_LT(std::abs(r.tractor->get<Vehicle>()->speed), 3.1f) << "slowly, as in life";
}

TEST_F(Vehicles, WheelsSpinAtTheRateTheSpeedGivesAndSteerWithTheInput) {
  ground();
  GameObject& car = object("Car", {0, 0.3f, 0});
  car.add<Rigidbody>().mass = 1250;
  Vehicle& v = car.add<Vehicle>();
  v.drive = "front";
  v.engine_force = 6800;
  v.max_steer = 32;
  v.steer_speed = 140;
  v.wheel_radius = 0.33f;
  v.wheels = {{0.79f, 0.58f, 1.28f},
              {-0.79f, 0.58f, 1.28f},
              {0.79f, 0.58f, -1.25f},
              {-0.79f, 0.58f, -1.25f}};
  collider(car, {1.76f, 0.55f, 4.1f}, {0, 0.615f, 0});
  // Matched to `wheels` by index, so 0 is a front wheel and 2 a rear one. They start at the
  // world's origin, and the vehicle has to put them in place.
  for (int i = 0; i < 4; ++i) v.wheel_objects.push_back(&object("W" + std::to_string(i), {}, &car));
  seconds(1);
  drive(0.5f, 0);
  seconds(2);
  // A rear wheel on a front-driven car is only rolled by the ground, so engine slip does not blur
  // the rate.
  const float spin0 = v.wheel_spin[2];
  const float speed0 = v.speed;
  step();
  const float rate = (v.wheel_spin[2] - spin0) / engine::Engine::kFixedStep;
  EXPECT_GT(speed0, 3.0f);
  // Rolling without slip turns a wheel at speed over radius: 3.3 m/s on 0.33 m is 10 radians a
  // second. The mean of the speeds before and after stands for the speed during the step.
  EXPECT_NEAR(rate, 0.5f * (speed0 + v.speed) / v.wheel_radius, 0.03f * rate);
  // The drawn wheel stands on the ground at the hub, turned about its axle.
  GameObject& rear = *v.wheel_objects[2];
  EXPECT_NEAR(rear.position().y, v.wheel_radius, 0.03f);
  const glm::vec3 axle = rear.rotation() * glm::vec3(1, 0, 0);
  // Spin about the axle leaves the axle's direction as it was, so this holds at any wheel angle.
  // The absolute value accepts an axle pointing either way.
  EXPECT_NEAR(std::abs(glm::dot(axle, car.rotation() * glm::vec3(1, 0, 0))), 1.0f, 1e-3f);

  drive(0.2f, 1);
  seconds(1);
  EXPECT_NEAR(v.steer_angle, 32.0f, 0.01f);
  const glm::vec3 front_forward = v.wheel_objects[0]->rotation() * glm::vec3(0, 0, 1);
  const glm::vec3 body_forward = car.forward();
  // Taken relative to the body, because the car itself has turned by now.
  const float front_yaw = glm::degrees(std::atan2(front_forward.x, front_forward.z) -
                                       std::atan2(body_forward.x, body_forward.z));
  EXPECT_NEAR(front_yaw, 32.0f, 1.0f) << "the front wheels point where they steer";
  EXPECT_GT(heading(car), 10.0f);
}

TEST_F(Vehicles, ASelfDrivenVehicleIgnoresThePlayersInput) {
  ground();
  Rig r = rig({0, 0.2f, 0});
  Vehicle& v = *r.tractor->get<Vehicle>();
  seconds(1);
  v.self_driven = true;
  v.control = {0, 0, true};
  drive(1, 0);  // the player floors it; the driver holds the brake
  seconds(2);
  EXPECT_LT(std::abs(v.speed), 0.05f);
  v.control = {1, 0, false};
  seconds(2);
  EXPECT_GT(v.speed, 2.0f);
}

TEST_F(Vehicles, ALoadAtRestStaysPutForMinutes) {
  ground();
  Rig r = rig({0, 0.2f, 0});
  GameObject& l = load(*r.tractor, {0, 2.25f, -4});
  drive(0, 0, true);
  seconds(5);
  // Measured after five seconds of settling, so the later check sees only creep: 1 cm in 180 s is
  // under 0.06 mm a second.
  const glm::vec3 on_deck = l.position() - r.trailer->position();
  const glm::vec3 parked = r.tractor->position();
  seconds(180);
  EXPECT_LT(glm::length(l.position() - r.trailer->position() - on_deck), 0.01f);
  EXPECT_LT(glm::length(r.tractor->position() - parked), 0.05f) << "the brakes hold";
}

TEST_F(Vehicles, ACarriedLoadStartsOnItsSeatAndGoesAlongWhenTheCarrierIsPlaced) {
  ground();
  GameObject& bed = object("Bed", {0, 0.5f, 0});
  bed.add<Rigidbody>().mass = 1000;
  collider(bed, {2, 1, 3});
  // Far from the bed on purpose: only being put on its seat can bring it there in one step.
  GameObject& box = object("Box", {20, 5, 20});
  box.add<Rigidbody>().mass = 50;
  collider(box, {0.5f, 0.5f, 0.5f});
  engine::Carried& c = box.add<engine::Carried>();
  c.carrier = &bed;
  // In the carrier's frame: half the bed (0.5), half the box (0.25) and 1 cm of gap make 0.76.
  // With the bed at 0.5 the box belongs at 1.26.
  c.seat = {0, 0.76f, 0.5f};
  step();
  EXPECT_NEAR(glm::length(box.position() - glm::vec3(0, 1.26f, 0.5f)), 0.0f, 0.02f);
  seconds(1);
  bed.set_position({10, 0.5f, 0});
  bed.set_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  step();
  // The quarter turn about y takes the seat's 0.5 m along +z to +x, hence 10 + 0.5 = 10.5 and z =
  // 0.
  EXPECT_NEAR(glm::length(box.position() - glm::vec3(10.5f, 1.26f, 0)), 0.0f, 0.02f);
}

TEST_F(Vehicles, ACollisionThatPartsAndComesBackWithinAQuarterSecondIsOneHit) {
  ground();
  GameObject& box = object("Box", {0, 0.7f, 0});
  box.add<Rigidbody>().mass = 10;
  collider(box, {1, 1, 1});
  Hits& h = box.add<Hits>();
  seconds(1);  // drops onto the ground
  EXPECT_EQ(h.hits, 1);
  // The underside is 3 cm up, a fall of about 0.08 s under normal gravity and well inside the
  // quarter second.
  box.set_position({0, 0.53f, 0});  // a bounce: clear of the ground for a few steps
  seconds(1);
  EXPECT_EQ(h.hits, 1) << "the same touch";
  // From here the underside falls 1.5 m, about 0.55 s, which is long enough to end the old touch.
  box.set_position({0, 2.0f, 0});  // a fall of half a second: a fresh hit
  seconds(1.5);
  EXPECT_EQ(h.hits, 2);
}

TEST_F(Vehicles, TwoRunsOfTheSameInputGiveIdenticalPositions) {
  // Each run builds its own engine, so no solver or contact state passes from the first to the
  // second.
  auto run = [&] {
    make();
    ground();
    Rig r = rig({0, 0.2f, 0});
    GameObject& l = load(*r.tractor, {0, 2.25f, -4});
    std::vector<float> out;
    for (int i = 0; i < 400; ++i) {
      // The input depends on the step's number alone: full throttle for 200 steps, then 0.4, a
      // weaving steer, and the brake for the last 49.
      drive(i < 200 ? 1.0f : 0.4f, std::sin(i * 0.03f), i > 350);
      step();
    }
    for (GameObject* o : {r.tractor, r.trailer, &l}) append_pose(out, *o);
    return out;
  };
  const auto first = run();
  const auto second = run();
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes, which is stricter than comparing floats: 0 and -0 would count as different.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // Without this, a rig that never moved would pass the comparison and prove nothing.
  EXPECT_GT(std::abs(first[2]), 5.0f) << "the rig got somewhere";
}

TEST_F(Vehicles, DrawingPosesBodiesBetweenStepsAndPutsThemBack) {
  ground();
  GameObject& box = object("Box", {0, 5, 0});
  box.add<Rigidbody>().mass = 10;
  collider(box, {1, 1, 1});
  GameObject& mark = object("Mark", {0, 6, 0}, &box);  // 1 m above it, rides along
  step();
  step();
  const glm::vec3 before = box.position();
  step();
  const glm::vec3 last = box.position(), last_local = box.local_position();
  const glm::vec3 mark_local = mark.local_position();
  engine::PhysicsWorld& physics = *e->physics();
  physics.begin_drawing(0.5f);
  EXPECT_NEAR(box.position().y, 0.5f * (before.y + last.y), 1e-4f) << "half-way between steps";
  EXPECT_NEAR(mark.position().y, box.position().y + 1.0f, 1e-4f);
  physics.end_drawing();
  // Exact equality, not a tolerance: any rounding left behind by drawing would feed into the next
  // step and make the simulation depend on the frame rate.
  EXPECT_EQ(box.local_position(), last_local) << "bit for bit where the step left it";
  EXPECT_EQ(mark.local_position(), mark_local);
  EXPECT_EQ(box.position(), last);
}

TEST_F(Vehicles, TheChaseCameraTrailsPullsInAtAWallAndLooksDownInTheTopView) {
  ground();
  GameObject& car = chased_car();
  GameObject& cam = *car.child("Cam");
  engine::ChaseCamera& c = *cam.get<engine::ChaseCamera>();
  seconds(1);
  const glm::vec3 behind = cam.position() - car.position();
  EXPECT_NEAR(behind.z, -8.0f, 0.3f);
  EXPECT_NEAR(behind.y, 3.5f, 0.3f);
  EXPECT_LT(std::abs(heading(cam)), 1.0f) << "looks the way the car faces";

  drive(0.3f, 1);  // a turn: the camera swings round behind, a little late
  seconds(1.5);
  // Positive when the camera trails, since a right turn raises the car's heading first.
  const float lag = heading(car) - heading(cam);
  EXPECT_GT(lag, 2.0f);
  EXPECT_LT(lag, 60.0f);
  drive(0, 0, true);
  seconds(4);
  EXPECT_LT(std::abs(heading(car) - heading(cam)), 2.0f) << "settles behind";

  // A wall between them: the camera comes in front of it at once.
  const glm::vec3 back = -car.forward();
  // Turned like the car, the wall has its near face at 5 - 0.15 = 4.85 m, so a camera nearer than
  // 4.9 m has been pulled in from its usual 8 m.
  GameObject& wall = object("Wall", car.position() + back * 5.0f + glm::vec3(0, 2, 0));
  wall.set_rotation(car.rotation());
  collider(wall, {10, 4, 0.3f});
  seconds(0.1);
  EXPECT_LT(glm::dot(cam.position() - car.position(), back), 4.9f);

  // The car put elsewhere, turned (a level's start pose, a restart): the camera
  // is behind it at the next frame, not gliding across from where it was.
  car.set_position(car.position() + glm::vec3(40, 0, 30));
  car.set_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  // A single step, so a camera that eased over to the new place would still be far off. The car is
  // now 50 m from the wall, which no longer holds the camera in.
  step();
  const glm::vec3 put = cam.position() - car.position();
  EXPECT_NEAR(glm::dot(put, -car.forward()), 8.0f, 0.5f);
  EXPECT_NEAR(put.y, 3.5f, 0.5f);
  EXPECT_LT(std::abs(heading(car) - heading(cam)), 2.0f);

  c.SwitchView();
  seconds(0.1);
  EXPECT_NEAR(cam.position().y - car.position().y, 20.0f, 0.5f);
  EXPECT_LT((cam.rotation() * glm::vec3(0, 0, 1)).y, -0.99f) << "straight down";
  c.SwitchView();
  seconds(0.1);
  EXPECT_FALSE(c.top_view());
}

// Where a world point falls in the camera's picture: -1…1 across and up, as the
// renderer projects (60° high, 16:9).
glm::vec2 in_picture(const GameObject& cam, glm::vec3 p) {
  // Splits the offset along the camera's axes and divides by the half-picture at that depth. At
  // depth 20 the half-height is 20 × tan 30° = 11.5 m, so a point 5.8 m up gives about 0.5. The
  // point must be in front of the camera, as a negative depth flips the signs.
  const glm::quat r = cam.rotation();
  const glm::vec3 d = p - cam.position();
  const float depth = glm::dot(d, r * glm::vec3(0, 0, 1)), t = std::tan(glm::radians(30.0f));
  return {glm::dot(d, r * glm::vec3(1, 0, 0)) / (depth * t * 16.0f / 9.0f),
          glm::dot(d, r * glm::vec3(0, 1, 0)) / (depth * t)};
}

TEST_F(Vehicles, TheCameraStepsThroughItsViewsFramesTheGoalFromAboveAndLooksBackReversing) {
  ground();
  GameObject& car = chased_car();
  GameObject& cam = *car.child("Cam");
  engine::ChaseCamera& c = *cam.get<engine::ChaseCamera>();
  c.top_max_height = 60;
  c.reverse_swing = true;
  GameObject& goal = object("Goal", {-6, 0, -4});  // near, behind and to the left
  // The test never hands the goal to the camera; this tag is the only thing that marks it.
  goal.set_tag("Finish");
  seconds(1);
  const float chase_up = cam.position().y - car.position().y;

  c.NextView();
  seconds(1);
  EXPECT_EQ(c.view, engine::ChaseCamera::kHigh);
  EXPECT_GT(cam.position().y - car.position().y, chase_up * 2) << "the high chase";
  EXPECT_LT(glm::dot(cam.position() - car.position(), car.forward()), -8.0f) << "still behind";

  c.NextView();
  seconds(0.5);
  ASSERT_TRUE(c.top_view());
  EXPECT_NEAR(cam.position().y - car.position().y, 20.0f, 0.5f) << "a near goal: the least height";
  // A goal far ahead and off to the right: the view rises and moves over to frame
  // both, each well inside the picture's middle (clear of the HUD at its edges).
  struct Case {
    // Offset from the car in world axes. The car has not turned, so +z is ahead and +x to the
    // right.
    glm::vec3 goal;
    float up_to;  // the height it may take
  } cases[] = {{{0, 0, -4}, 20.5f}, {{8, 0, 27}, 60}, {{-14, 0, -20}, 60}, {{30, 0, 2}, 60}};
  // From 20 m up the picture reaches about 11.5 m ahead and 20.5 m aside of its middle. The first
  // goal fits there and allows no rise, while 27 m ahead or 30 m aside needs a higher or shifted
  // view.
  for (const Case& k : cases) {
    goal.set_position(car.position() + k.goal);
    seconds(3);
    EXPECT_LE(cam.position().y - car.position().y, k.up_to + 0.5f);
    for (glm::vec3 p : {car.position(), goal.position()}) {
      const glm::vec2 at = in_picture(cam, p);
      EXPECT_LT(std::abs(at.x), 0.75f) << "goal " << k.goal.x << ", " << k.goal.z;
      EXPECT_LT(at.y, 0.5f) << "below the HUD's top band; goal " << k.goal.x << ", " << k.goal.z;
      EXPECT_GT(at.y, -0.55f) << "above the pedals; goal " << k.goal.x << ", " << k.goal.z;
    }
  }
  // Too far to frame: it stops rising, and the car stays in the picture.
  goal.set_position(car.position() + glm::vec3(0, 0, 300));
  // At the 60 m ceiling the half-height is about 35 m, so a goal 300 m off cannot fit and only the
  // car is checked.
  seconds(3);
  EXPECT_NEAR(cam.position().y - car.position().y, 60.0f, 0.5f);
  EXPECT_LT(std::abs(in_picture(cam, car.position()).y), 0.55f);

  // No step follows before the check, so the view has to change within the call itself.
  c.NextView();
  EXPECT_EQ(c.view, engine::ChaseCamera::kChase) << "round to the chase view again";
  seconds(1);

  // Backing up, the camera swings round to look the way the car rolls, and back
  // round once it drives on.
  drive(-1, 0);
  seconds(3);
  EXPECT_TRUE(c.looking_back());
  EXPECT_GT(glm::dot(cam.position() - car.position(), car.forward()), 4.0f) << "in front of it";
  drive(1, 0);
  seconds(4);
  EXPECT_FALSE(c.looking_back());
  EXPECT_LT(glm::dot(cam.position() - car.position(), car.forward()), -4.0f) << "behind again";
}

TEST_F(Vehicles, AKerbOfFifteenCentimetresIsClimbedAtWalkingPace) {
  ground();
  GameObject& car = object("Car", {0, 0.3f, 0});
  car.add<Rigidbody>().mass = 1600;
  Vehicle& v = car.add<Vehicle>();  // the parking pickup's build
  v.engine_force = 4000;
  v.max_steer = 35;
  v.wheel_radius = 0.37f;
  v.suspension_rest = 0.35f;
  v.suspension_travel = 0.3f;
  v.wheels = {
      {0.81f, 0.64f, 1.45f}, {-0.81f, 0.64f, 1.45f}, {0.81f, 0.64f, -1.4f}, {-0.81f, 0.64f, -1.4f}};
  // The underside is 0.38 m above the car's origin, clear of the 0.15 m kerb, which leaves the
  // climbing to the wheels.
  collider(car, {1.8f, 0.62f, 4.6f}, {0, 0.69f, 0});
  collider(object("Kerb", {0, 0.075f, 6}), {6, 0.15f, 0.3f});
  // Runs from z = 6.15, where the kerb ends, to 21.15 at the same height, so the kerb's face is
  // the only step to climb.
  collider(object("Pavement", {0, 0.075f, 13.65f}), {6, 0.15f, 15});
  seconds(1);
  float fastest = 0.0f;
  seconds(10, [&] {  // held at walking pace, about 1.4 m/s
    // Throttle is cut as soon as the last step reached 1.4 m/s, and `fastest` shows how far the
    // climb overshoots that.
    drive(v.speed < 1.4f ? 0.4f : 0.0f, 0);
    fastest = std::max(fastest, v.speed);
  });
  EXPECT_GT(car.position().z, 10.0f) << "up on the pavement";
  EXPECT_LT(car.position().z, 19.0f);
  EXPECT_NEAR(car.position().y, 0.15f, 0.05f);
  EXPECT_LT(fastest, 2.0f) << "at walking pace";
}

// A speed limit holds the engine (not the brakes) while the tractor's middle is
// in its box: full throttle keeps to it, the tractor runs on faster past its end,
// and a limit switched off lets go at once. The trailer, unpowered, is never held.
TEST_F(Vehicles, ASpeedLimitHoldsTheEngineInsideItsBoxOnly) {
  ground();
  Rig r = rig({0, 0.2f, -150});
  Vehicle& v = *r.tractor->get<Vehicle>();
  GameObject& yard = object("Yard", {0, 0, -120});
  engine::SpeedLimit& limit = yard.add<engine::SpeedLimit>();
  limit.w = 12;
  limit.l = 60;  // z = -150 to -90
  limit.speed = 4;
  drive(1, 0);
  float fastest = 0.0f;
  // The 60 m box takes about 15 s at 4 m/s, which leaves the rest of the 22 s to get past its end
  // and pick up speed.
  seconds(22, [&] {
    if (r.tractor->position().z < -90.0f) fastest = std::max(fastest, v.speed);
  });
  EXPECT_LT(fastest, 4.2f) << "full throttle keeps to the limit";
  EXPECT_GT(fastest, 3.8f);
  // Zero means no limit applies.
  EXPECT_FLOAT_EQ(r.trailer->get<Vehicle>()->speed_limit, 0.0f);
  EXPECT_GT(r.tractor->position().z, -80.0f);
  EXPECT_GT(v.speed, 6.0f) << "past its end the engine pulls again";
  EXPECT_FLOAT_EQ(v.speed_limit, 0.0f);

  // Stopped, then under a second, slower limit; switched off, it lets go at once.
  drive(0, 0, true);
  seconds(5);
  // Centred 40 m ahead and 100 m long, the box starts 10 m behind the tractor, so the limit
  // applies from the start.
  GameObject& works = object("Works", r.tractor->position() + glm::vec3(0, 0, 40));
  engine::SpeedLimit& gate = works.add<engine::SpeedLimit>();
  gate.w = 12;
  gate.l = 100;
  gate.speed = 3;
  drive(1, 0);
  seconds(8);
  EXPECT_FLOAT_EQ(v.speed_limit, 3.0f);
  EXPECT_NEAR(v.speed, 3.0f, 0.2f);
  works.set_active(false);
  // Read with no step in between: switching the object off must itself clear the limit.
  EXPECT_FLOAT_EQ(v.speed_limit, 0.0f);
  seconds(3);
  // The tractor is still within the box's length here, so the gain in speed comes from the switch
  // and not from driving out.
  EXPECT_GT(v.speed, 5.0f);
}

}  // namespace
