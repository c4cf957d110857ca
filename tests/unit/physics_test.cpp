// The Bullet world: bodies follow the scene, triggers and contacts are reported
// once per touch, vehicles drive, and a run repeats bit for bit.
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "physics_engine.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/headless/headless_runtime.h"
#include "platform/physics/bullet_world.h"

namespace {

using engine::Collider;
using engine::GameObject;
using engine::Rigidbody;

// Writes every contact it hears, by the other object's name.
class Recorder : public engine::Component {
 public:
  // Borrowed, not owned: record() points it at the fixture's log. It must be set before the first
  // contact arrives, since note() writes through it unchecked.
  std::vector<std::string>* out = nullptr;
  // Switches the recorder's own object off from inside the callback, after the line is written, so
  // the log still shows the enter that caused it.
  bool hide_on_enter = false;
  void on_trigger_enter(GameObject& o) override {
    note("enter " + o.name());
    if (hide_on_enter) game_object().set_active(false);
  }
  void on_trigger_exit(GameObject& o) override { note("exit " + o.name()); }
  void on_collision_enter(GameObject& o) override { note("hit " + o.name()); }

 private:
  void note(const std::string& what) { out->push_back(game_object().name() + ": " + what); }
};

// Each test starts from a fresh engine, and a test that compares runs calls make() again for a
// clean start. The helpers build objects straight into the current scene and return references the
// engine's scene owns, so none of them outlives a second make().
class Physics : public ::testing::Test {
 protected:
  void SetUp() override { make(); }

  // Replacing the engine drops the old scene with its objects, and clearing the log makes later
  // counts cover the new run alone.
  void make() {
    e = physics_engine();
    // The option and the engine's own call install the same world; make sure of it.
    e->set_physics(engine::make_bullet_world(*e));
    log.clear();
  }

  engine::Scene& scene() { return *e->scene(); }

  GameObject& object(const std::string& name, glm::vec3 at, GameObject* parent = nullptr) {
    GameObject& o = parent ? parent->add_child(name) : scene().add_object(name);
    // The position is in world space even for a child, so a child given its parent's coordinates
    // sits exactly on it.
    o.set_position(at);
    return o;
  }
  // How size is read depends on the shape: a sphere takes its diameter from x (0.6 rests at height
  // 0.3), and a cylinder takes its height from y (1.2 rests at 0.6). The components left at 0 are
  // not used by those shapes.
  Collider& collider(GameObject& o, glm::vec3 size, Collider::Shape shape = Collider::Shape::box,
                     bool trigger = false) {
    Collider& c = o.add<Collider>();
    c.size = size;
    c.shape = shape;
    c.trigger = trigger;
    return c;
  }
  GameObject& ground(float top = 0.0f, const std::string& name = "Ground") {
    // The slab is 1 m thick, so its centre lies half a metre under the wanted surface: top 0 gives
    // a centre at -0.5 and a slab from -1 to 0.
    GameObject& g = object(name, {0, top - 0.5f, 0});
    collider(g, {200, 1, 200});
    return g;
  }
  // A cube of 1 m, so at rest its centre is 0.5 above whatever carries it; the expected heights in
  // the tests follow from that.
  GameObject& crate(const std::string& name, glm::vec3 at, float mass = 10.0f) {
    GameObject& o = object(name, at);
    collider(o, {1, 1, 1});
    o.add<Rigidbody>().mass = mass;
    return o;
  }
  GameObject& car(glm::vec3 at) {
    GameObject& o = object("Car", at);
    // The chassis reaches 0.7 below the object's position. A car whose height settles above 0.7 is
    // therefore carried by its wheels.
    collider(o, {1.8f, 1.4f, 4.2f});
    Rigidbody& rb = o.add<Rigidbody>();
    rb.mass = 1200;
    rb.vehicle = true;
    return o;
  }
  Recorder& record(GameObject& o) {
    Recorder& r = o.add<Recorder>();
    r.out = &log;
    return r;
  }
  // One frame of one physics step.
  void tick() { e->frame(engine::Engine::kFixedStep); }
  void seconds(double s) {
    // Counts 60 frames to the second, so 1.2 gives 72. Rounding keeps a product that falls just
    // short of a whole number from losing a frame.
    for (long i = std::lround(s * 60); i > 0; --i) e->frame(engine::kHeadlessFrame);
  }
  // Matches whole lines only, and counts since the last make(), not since the previous check.
  int heard(const std::string& line) const {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }
  // Degrees about the vertical: 0 looks along +z, 90 along +x. The value jumps from 180 to -180,
  // so comparing two headings with less-than works only while the car stays clear of facing -z.
  static float heading(const GameObject& o) {
    const glm::vec3 f = o.forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }

  std::unique_ptr<engine::Engine> e;
  std::vector<std::string> log;
};

TEST_F(Physics, ShapesFallOntoTheGroundAndRest) {
  ground();
  GameObject& box = crate("Box", {0, 3, 0});
  GameObject& ball = object("Ball", {3, 3, 0});
  collider(ball, {0.6f, 0, 0}, Collider::Shape::sphere);
  ball.add<Rigidbody>();
  GameObject& drum = object("Drum", {-3, 3, 0});
  collider(drum, {0.8f, 1.2f, 0}, Collider::Shape::cylinder);
  drum.add<Rigidbody>();
  GameObject& offset = object("Offset", {0, 3, 4});  // its shape hangs 1 m below it
  // The shape's lower face is 1 + 0.5 = 1.5 m under the object, which is why the object comes to
  // rest at 1.5 and not at 0.5.
  collider(offset, {1, 1, 1}).center = {0, -1, 0};
  offset.add<Rigidbody>();

  seconds(0.3);
  EXPECT_LT(box.position().y, 2.7f) << "falls";
  EXPECT_GT(box.position().y, 2.0f);
  seconds(3);
  EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
  EXPECT_NEAR(ball.position().y, 0.3f, 0.02f);
  EXPECT_NEAR(drum.position().y, 0.6f, 0.02f);
  EXPECT_NEAR(offset.position().y, 1.5f, 0.02f);
  EXPECT_NEAR(box.position().x, 0.0f, 0.01f);
  // A quaternion and its negative are the same rotation, hence the absolute value. As w is the
  // cosine of half the angle, 0.999 allows about 5 degrees of turn in total.
  EXPECT_GT(std::abs(box.rotation().w), 0.999f) << "lands flat, stays upright";
  const glm::vec3 rest = box.position();
  seconds(1);
  EXPECT_NEAR(glm::length(box.position() - rest), 0.0f, 1e-3f) << "at rest";
}

TEST_F(Physics, KinematicBodiesAreHeldAndFallWhenReleased) {
  ground();
  GameObject& box = crate("Box", {0, 3, 0});
  Rigidbody& rb = *box.get<Rigidbody>();
  rb.kinematic = true;
  seconds(1);
  // Compared exactly: a held body must keep the very position it was given, without rounding from
  // a trip through the physics.
  EXPECT_EQ(box.position(), glm::vec3(0, 3, 0));
  box.set_position({2, 4, 0});  // code moves a held body: it goes along
  seconds(0.5);
  EXPECT_EQ(box.position(), glm::vec3(2, 4, 0));

  rb.kinematic = false;
  tick();
  EXPECT_LT(box.position().y, 4.0f);
  // One step from rest covers only a few millimetres. Speed gathered during the held second would
  // carry the box well past this centimetre.
  EXPECT_GT(box.position().y, 3.99f) << "released from rest";
  seconds(0.3);
  EXPECT_LT(box.position().y, 3.7f);

  rb.kinematic = true;  // caught mid-fall: held where it is, no speed left over
  // Read before another frame runs, so this is where the last free step left the box.
  const glm::vec3 caught = box.position();
  seconds(1);
  EXPECT_EQ(box.position(), caught);
  rb.kinematic = false;
  tick();
  EXPECT_GT(box.position().y, caught.y - 0.01f) << "starts from rest again";
  seconds(3);
  EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
}

TEST_F(Physics, ObjectsMovedByCodeTeleportTheirBodyAtRest) {
  ground();
  GameObject& box = crate("Box", {0, 10, 0});
  seconds(1);  // falling fast by now
  box.set_position({5, 10, 0});
  box.set_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  tick();
  EXPECT_NEAR(box.position().x, 5.0f, 1e-4f);
  // After a second of falling the box would drop far more than 1 cm in one step, so this bound
  // fails if the teleport keeps the velocity.
  EXPECT_GT(box.position().y, 9.99f) << "the old speed is gone";
  EXPECT_NEAR(heading(box), 90.0f, 0.01f);
  seconds(3);
  EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
  EXPECT_NEAR(box.position().x, 5.0f, 0.01f);

  // Moving a parent moves the body riding on it.
  GameObject& shelf = object("Shelf", {0, 0, 20});
  GameObject& child = object("OnShelf", {0, 0.5f, 20}, &shelf);
  collider(child, {1, 1, 1});
  child.add<Rigidbody>();
  seconds(1);
  // Only the parent is moved. The child keeps its offset, so z goes from 20 to 30, and its body
  // has to follow although nobody set the child's own position.
  shelf.set_position({0, 0, 30});
  tick();
  EXPECT_NEAR(child.position().z, 30.0f, 1e-3f);
}

TEST_F(Physics, TriggersReportEnterAndExitOnceAndPushNothing) {
  // The same fall with and without a trigger on the way: bit-identical heights.
  auto fall = [&](bool with_trigger) {
    make();
    ground();
    GameObject& box = crate("Box", {0, 10, 0});
    record(box);
    if (with_trigger) {
      GameObject& zone = object("Zone", {0, 6, 0});
      collider(zone, {4, 1, 4}, Collider::Shape::box, true);
      record(zone);
    }
    seconds(1.2);
    // Taken in mid-fall: the zone spans 5.5 to 6.5, so a box centre below 4 is clear of it. The
    // two seconds after this let the box land, so that the ground hit is logged as well.
    const float y = box.position().y;
    seconds(2);
    return y;
  };
  const float free = fall(false);
  // Must be the second call: make() empties the log, and the counts below are about the run with
  // the zone.
  const float through = fall(true);
  EXPECT_LT(through, 4.0f) << "passed the zone";
  EXPECT_EQ(through, free) << "a trigger does not touch what passes";
  EXPECT_EQ(heard("Box: enter Zone"), 1);
  EXPECT_EQ(heard("Zone: enter Box"), 1);
  EXPECT_EQ(heard("Box: exit Zone"), 1);
  EXPECT_EQ(heard("Zone: exit Box"), 1);
  EXPECT_EQ(heard("Box: hit Ground"), 1);
  // The log keeps the order in which lines were heard, so comparing the two places shows that the
  // enter came first.
  const auto enter = std::find(log.begin(), log.end(), "Box: enter Zone");
  const auto exit = std::find(log.begin(), log.end(), "Box: exit Zone");
  EXPECT_LT(enter, exit);
}

TEST_F(Physics, ATriggerOnABodyRidesAlongAndMeetsFixedColliders) {
  GameObject& floor = ground(0.0f, "Floor");
  record(floor);
  GameObject& box = crate("Box", {0, 4, 0});
  GameObject& sensor = object("Sensor", {0, 4, 0}, &box);
  collider(sensor, {1, 3, 1}, Collider::Shape::box, true);  // reaches 1.5 m below the box
  seconds(3);
  // The sensor's lower end hangs 1 m below the box's underside; if it were solid, the box would
  // stop at 1.5.
  EXPECT_NEAR(box.position().y, 0.5f, 0.02f) << "the sensor holds nothing up";
  EXPECT_EQ(heard("Floor: enter Sensor"), 1);
  EXPECT_EQ(heard("Floor: hit Box"), 1);
  // At rest the sensor still reaches through the floor's surface, so the touch has not ended and
  // no exit is due.
  EXPECT_EQ(heard("Floor: exit Sensor"), 0);
  EXPECT_EQ(heard("Floor: hit Sensor"), 0);
}

TEST_F(Physics, SolidBodiesReportOneCollisionEnterPerTouch) {
  ground();
  GameObject& lower = crate("Lower", {0, 0.5f, 0});
  GameObject& upper = crate("Upper", {0, 3, 0});
  record(lower);
  record(upper);
  seconds(3);  // lands and stays on it
  EXPECT_NEAR(upper.position().y, 1.5f, 0.03f);
  EXPECT_EQ(heard("Upper: hit Lower"), 1);
  EXPECT_EQ(heard("Lower: hit Upper"), 1);
  EXPECT_EQ(heard("Upper: hit Ground"), 0);
  EXPECT_EQ(heard("Lower: enter Upper"), 0);

  // A collider on a child of a body is reported as that child.
  GameObject& wall = object("Wall", {0, 1, 10});
  collider(wall, {10, 2, 0.5f});
  record(wall);
  GameObject& cart = crate("Cart", {0, 0.6f, 7});
  GameObject& bumper = object("Bumper", {0, 0.6f, 8}, &cart);
  collider(bumper, {1, 0.5f, 0.5f});
  seconds(0.5);
  cart.get<Rigidbody>()->kinematic = true;
  // The cart moves 1.9 m and takes the bumper from z 8 to 9.9, where it spans 9.65 to 10.15 and
  // overlaps the wall, whose near face is at 9.75. The cart's own front stops at 9.4, so only the
  // bumper can touch.
  cart.set_position({0, 0.6f, 8.9f});  // pushes the bumper into the wall
  seconds(0.2);
  EXPECT_EQ(heard("Wall: hit Bumper"), 0) << "held bodies and fixed colliders never meet";
  // The overlap is already there; once the cart is free to move, the same pair counts as a
  // contact.
  cart.get<Rigidbody>()->kinematic = false;
  seconds(0.1);
  EXPECT_EQ(heard("Wall: hit Bumper"), 1);
  EXPECT_EQ(heard("Wall: hit Cart"), 0);
}

TEST_F(Physics, AVehicleDrivesForwardTurnsBothWaysAndHoldsWhenKinematic) {
  ground();
  GameObject& v = car({0, 0.9f, 0});  // dropped onto its wheels
  record(v);
  tick();  // contacts reach started components only
  // Stands over a flat goal volume: the wheels stand on the ground through it.
  GameObject& goal = object("Goal", {0, 0.05f, 0});
  // The volume's top is at 0.55. Wheels that took it for ground would lift the car out of the
  // height range checked below.
  collider(goal, {6, 1, 8}, Collider::Shape::box, true);
  seconds(1.5);
  const glm::vec3 settled = v.position();
  EXPECT_GT(settled.y, 0.78f) << "on its wheels, not its floor";
  EXPECT_LT(settled.y, 0.95f);
  EXPECT_NEAR(settled.z, 0.0f, 0.05f) << "does not creep";
  EXPECT_EQ(heard("Car: enter Goal"), 1);

  e->input().throttle = 1;
  seconds(2);
  EXPECT_GT(v.position().z, settled.z + 5.0f);
  EXPECT_NEAR(v.position().x, 0.0f, 0.05f);
  EXPECT_NEAR(heading(v), 0.0f, 0.5f);
  // The volume ends at z 4 and the car is 4.2 long, so its centre has to pass about 6.1 before the
  // exit is heard.
  EXPECT_EQ(heard("Car: exit Goal"), 1);
  // The log runs from the start of the test, so this covers the drop onto the wheels too.
  EXPECT_EQ(heard("Car: hit Ground"), 0) << "the chassis never touches down";

  e->input().steer = 1;  // right: the heading grows
  seconds(1);
  const float right = heading(v);
  EXPECT_GT(right, 20.0f);
  EXPECT_GT(v.position().x, 0.5f);
  e->input().steer = -1;
  seconds(2);
  EXPECT_LT(heading(v), right - 30.0f);

  // Clears throttle and steering first, so that the brake is the only input left.
  e->input() = {};
  e->input().brake = true;
  seconds(2);
  const glm::vec3 stopped = v.position();
  seconds(0.5);
  EXPECT_LT(glm::length(v.position() - stopped), 0.02f) << "the brake holds it";

  v.get<Rigidbody>()->kinematic = true;
  const glm::vec3 held = v.position();
  // Full throttle and steering with the brake off. The input stays set past the release below, and
  // that is what drives the car away again.
  e->input() = {1.0f, 1.0f, false};
  seconds(1);
  EXPECT_EQ(v.position(), held);
  v.get<Rigidbody>()->kinematic = false;
  seconds(1);
  EXPECT_GT(glm::length(v.position() - held), 0.5f) << "drives again once released";
}

TEST_F(Physics, AVehicleReversesUnderNegativeThrottle) {
  ground();
  GameObject& v = car({0, 0.9f, 0});
  seconds(1);
  e->input().throttle = -1;
  seconds(1.5);
  EXPECT_LT(v.position().z, -2.0f);
  // Moving towards -z while still facing +z: the car backs up and has not turned round.
  EXPECT_NEAR(heading(v), 0.0f, 0.5f);
}

TEST_F(Physics, SwitchedOffCollidersLeaveTheWorld) {
  GameObject& floor = ground(0.0f, "Floor");
  GameObject& box = crate("Box", {0, 0.5f, 0});
  GameObject& ghost = crate("Ghost", {5, 3, 0});
  // Switched off before the first frame, so the ghost must not be simulated from the start.
  ghost.set_active(false);
  seconds(3);  // long enough for the box to fall asleep
  EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
  EXPECT_EQ(ghost.position(), glm::vec3(5, 3, 0)) << "an inactive body is not simulated";

  floor.set_active(false);
  seconds(1);
  // Bullet does not move a sleeping body until something wakes it, so the box falls only if the
  // floor's removal also wakes it.
  EXPECT_LT(box.position().y, -2.0f) << "nothing holds it up";

  floor.set_active(true);
  // The box is deep below the floor by now, so it is put back above before it can land again.
  box.set_position({0, 3, 0});
  ghost.set_active(true);
  seconds(3);
  EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
  EXPECT_NEAR(ghost.position().y, 0.5f, 0.02f);

  // A disabled collider counts as gone too.
  floor.get<Collider>()->set_enabled(false);
  seconds(1);
  EXPECT_LT(box.position().y, -2.0f);
}

// The world is gathered from the scene again only when something it is built
// from comes or goes: a blinking lamp (no collider) or a component switched on
// beside the bodies leaves it alone; a collider switched on does not.
TEST_F(Physics, OnlyCollidersComingOrGoingResyncTheWorld) {
  ground();
  GameObject& box = crate("Box", {0, 0.5f, 0});
  GameObject& lamp = object("Lamp", {3, 2, 0});
  Recorder& beside = record(box);
  GameObject& wall = object("Wall", {0, 0.5f, 3});
  collider(wall, {4, 1, 1});
  wall.set_active(false);
  seconds(0.5);
  // Read after half a second, when the first gathering of the scene is already counted.
  const auto syncs = engine::physics_syncs(*e->physics());
  for (int i = 0; i < 20; ++i) {
    lamp.set_active(i % 2 == 0);
    // Runs opposite to the lamp, so in each round one is switched on and the other off.
    beside.set_enabled(i % 2 != 0);
    tick();
  }
  EXPECT_EQ(engine::physics_syncs(*e->physics()), syncs);

  wall.set_active(true);
  tick();
  // Exactly one more: a single collider coming back costs one gathering, not one per frame.
  EXPECT_EQ(engine::physics_syncs(*e->physics()), syncs + 1);
  // The switched-on wall is solid: a box dropped on it comes to rest on its top.
  box.set_position({0, 3, 3});
  seconds(2);
  EXPECT_NEAR(box.position().y, 1.5f, 0.05f);
}

TEST_F(Physics, ContactsWithVanishedObjectsEndWithoutAnExit) {
  ground();
  GameObject& box = crate("Box", {0, 0.5f, 0});
  record(box);
  // Starts the recorder before the zone appears, so that the enter is not missed.
  tick();
  GameObject& zone = object("Zone", {0, 0.5f, 0});
  collider(zone, {3, 3, 3}, Collider::Shape::box, true);
  seconds(1);
  ASSERT_EQ(heard("Box: enter Zone"), 1);

  zone.set_active(false);  // switched off while the box is inside
  seconds(0.5);
  EXPECT_EQ(heard("Box: exit Zone"), 0);
  zone.set_active(true);
  seconds(0.5);
  // Two in total: the first touch is still in the log.
  EXPECT_EQ(heard("Box: enter Zone"), 2) << "back on: a new touch";

  // Removed outright: never touched again (the sanitizers would see it).
  GameObject& temp = object("Temp", {0, 0.5f, 0});
  collider(temp, {3, 3, 3}, Collider::Shape::box, true);
  seconds(0.5);
  EXPECT_EQ(heard("Box: enter Temp"), 1);
  // The reference is dead after this call, so the checks that follow use the name in the log only.
  scene().destroy_now(temp);
  seconds(0.5);
  EXPECT_EQ(heard("Box: exit Temp"), 0);

  // A hook switching its own object off mid-step: the world follows next step.
  GameObject& shy = object("Shy", {0, 3, 0});
  collider(shy, {1, 1, 1});
  shy.add<Rigidbody>();
  record(shy).hide_on_enter = true;
  // The net's top is at 2.4 and Shy's underside at 2.5, so they meet after a fall of 10 cm.
  GameObject& net = object("Net", {0, 2.2f, 0});
  collider(net, {2, 0.4f, 2}, Collider::Shape::box, true);
  seconds(1);
  EXPECT_EQ(heard("Shy: enter Net"), 1);
  EXPECT_FALSE(shy.active());
  const glm::vec3 gone = shy.position();
  seconds(1);
  EXPECT_EQ(shy.position(), gone);
  EXPECT_EQ(heard("Shy: exit Net"), 0);
}

TEST_F(Physics, TwoRunsAreBitIdentical) {
  auto run = [&] {
    make();
    ground();
    GameObject& v = car({0, 0.7f, 0});
    std::vector<GameObject*> crates;
    // Each crate hangs 0.1 m above the one before and 0.3 m to its side, so the pile tumbles. Many
    // contacts follow from one another, and a small difference between runs would grow into a
    // visible one.
    for (int i = 0; i < 6; ++i)
      crates.push_back(
          &crate("Crate" + std::to_string(i), {0.3f * i - 1, 0.5f + 1.1f * i, 12}, 5.0f + i));
    std::vector<float> out;
    for (int step = 0; step < 300; ++step) {
      // The inputs depend on the step number alone, so both runs are driven alike.
      e->input().throttle = step < 150 ? 1.0f : 0.2f;
      e->input().steer = std::sin(step * 0.05f) * 0.3f;
      e->frame(engine::kHeadlessFrame);
    }
    for (GameObject* o : crates) {
      const glm::vec3 p = o->position();
      out.insert(out.end(), {p.x, p.y, p.z});
    }
    // Appended last, after 6 x 3 = 18 crate floats, which makes 25 in all; the final check relies
    // on this order.
    append_pose(out, v);
    return out;
  };
  const auto first = run();
  const auto second = run();
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes, which is stricter than comparing values: 0.0 and -0.0 would count as
  // different.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // Index 25 - 5 = 20 is the third float of the car's pose, its z. It guards against two runs that
  // agree only because nothing moved.
  EXPECT_GT(first[first.size() - 5], 5.0f) << "the car got somewhere";
}

}  // namespace
