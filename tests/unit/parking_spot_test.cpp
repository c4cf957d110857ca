// A spot to park in: its volume is on only while the player's vehicle (or the
// trailer it pulls) stands whole inside the lines, in line with the spot and
// slow; then a vehicle inside hears it as a trigger-enter.
#include "platform/physics/parking_spot.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "physics_engine.h"
#include "platform/physics/hitch.h"
#include "platform/physics/physics.h"

namespace {

using engine::Collider;
using engine::GameObject;
using engine::ParkingSpot;
using engine::Rigidbody;

glm::quat turned(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

class Heard : public engine::Component {
 public:
  int enters = 0;
  void on_trigger_enter(GameObject& o) override { enters += o.name() == "Spot"; }
};

class Spot : public ::testing::Test {
 protected:
  void SetUp() override {
    e = physics_engine();
    GameObject& ground = e->scene()->add_object("Ground");
    ground.set_position({0, -0.5f, 0});
    ground.add<Collider>().size = {200, 1, 200};
    // A 3 × 6 bay at (10, 20) whose far end faces +x; its volume over the whole bay.
    spot_object = &e->scene()->add_object("Spot");
    spot_object->set_position({10, 0.6f, 20});
    spot_object->set_rotation(turned(90));
    Collider& v = spot_object->add<Collider>();
    v.size = {3, 1.2f, 6};
    v.trigger = true;
    volume = &v;
    spot = &spot_object->add<ParkingSpot>();
    spot->center = {0, -0.6f, 0};
  }

  // A pickup-sized body tagged "Player", its box 1.8 × 4.6.
  GameObject& vehicle(glm::vec3 at, float heading, const std::string& tag = "Player") {
    GameObject& o = e->scene()->add_object(tag == "Player" ? "Car" : "Other");
    o.set_tag(tag);
    o.set_position(at);
    o.set_rotation(turned(heading));
    Collider& c = o.add<Collider>();
    c.size = {1.8f, 1.0f, 4.6f};
    c.center = {0, 0.6f, 0};
    o.add<Rigidbody>().mass = 1500;
    return o;
  }

  std::unique_ptr<engine::Engine> e;
  GameObject* spot_object = nullptr;
  Collider* volume = nullptr;
  ParkingSpot* spot = nullptr;
};

struct Case {
  const char* what;
  glm::vec3 at;
  float heading;  // degrees, of the vehicle
  int way;
  float speed;  // m/s the vehicle moves
  bool parked;
  int sides;  // inside: left 1, right 2, back 4, front 8
};

class SpotCases : public Spot, public ::testing::WithParamInterface<Case> {};

TEST_P(SpotCases, ParkedOnlyInsideInLineAndSlow) {
  const Case& c = GetParam();
  spot->way = c.way;
  GameObject& car = vehicle(c.at, c.heading);
  car.get<Rigidbody>()->velocity = glm::vec3(c.speed, 0, 0);
  spot->update(0.0f);
  EXPECT_EQ(spot->parked, c.parked) << c.what;
  EXPECT_EQ(volume->enabled(), c.parked) << c.what;
  const int sides =
      (spot->left ? 1 : 0) | (spot->right ? 2 : 0) | (spot->back ? 4 : 0) | (spot->front ? 8 : 0);
  EXPECT_EQ(sides, c.sides) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpotCases,
    testing::Values(Case{"nose in, stopped", {10, 0, 20}, 90, 0, 0.0f, true, 15},
                    Case{"backed in, stopped", {10, 0, 20}, -90, 0, 0.0f, true, 15},
                    Case{"a little skew", {10, 0, 20}, 100, 0, 0.0f, true, 15},
                    Case{"at walking pace", {10, 0, 20}, 90, 0, 0.9f, true, 15},
                    Case{"rolling through", {10, 0, 20}, 90, 0, 2.5f, false, 15},
                    Case{"across the bay", {10, 0, 20}, 0, 0, 0.0f, false, 12},
                    Case{"tail out of the open end", {8.5f, 0, 20}, 90, 0, 0.0f, false, 7},
                    Case{"nose over the back line", {11.5f, 0, 20}, 90, 0, 0.0f, false, 11},
                    Case{"over the right line", {10, 0, 21}, 90, 0, 0.0f, false, 13},
                    Case{"nose in where backing is asked", {10, 0, 20}, 90, -1, 0.0f, false, 15},
                    Case{"backed in as asked", {10, 0, 20}, -90, -1, 0.0f, true, 15},
                    Case{"backed in where nose-in is asked", {10, 0, 20}, -90, 1, 0.0f, false, 15},
                    Case{"far beyond the back", {40, 0, 20}, 90, 0, 0.0f, false, 11}));

TEST_F(Spot, AParallelBayIsParkedAlongItsWidth) {
  spot->w = 7.0f;
  spot->l = 2.6f;
  GameObject& car = vehicle({10, 0, 20}, 0);
  spot->update(0.0f);
  EXPECT_TRUE(spot->parked);
  car.set_rotation(turned(180));
  spot->update(0.0f);
  EXPECT_TRUE(spot->parked) << "either way along the kerb";
  car.set_rotation(turned(90));
  spot->update(0.0f);
  EXPECT_FALSE(spot->parked) << "nose-in at right angles to the kerb";
}

TEST_F(Spot, OnlyThePlayersVehicleCounts) {
  vehicle({10, 0, 20}, 90, "Enemy");
  spot->update(0.0f);
  EXPECT_FALSE(spot->parked);
  EXPECT_FALSE(volume->enabled());
}

TEST_F(Spot, ATrailerSpotLooksAtTheTrailer) {
  spot->trailer = true;
  GameObject& truck = vehicle({10, 0, 30}, 90);  // the tractor well beyond the spot
  GameObject& trailer = e->scene()->add_object("Trailer");
  trailer.set_position({10, 0, 20});
  trailer.set_rotation(turned(90));
  Collider& deck = trailer.add<Collider>();
  deck.size = {2.5f, 0.25f, 5.0f};
  trailer.add<Rigidbody>().mass = 3000;
  trailer.add<engine::Hitch>().tractor = &truck;
  spot->on_enable();
  EXPECT_EQ(spot->body(), &trailer);
  EXPECT_TRUE(spot->parked);
  truck.get<Rigidbody>()->velocity = {0, 0, 3};
  spot->update(0.0f);
  EXPECT_FALSE(spot->parked) << "the rig must stop";
}

// On the physics: a vehicle that rolls in hears nothing until it stops in line,
// then the volume comes on around it and it hears one trigger-enter.
TEST_F(Spot, AVehicleHearsTheVolumeOnlyOnceParked) {
  GameObject& car = vehicle({10, 0.1f, 20}, 0);  // across the bay, resting
  Heard& heard = car.add<Heard>();
  for (int i = 0; i < 60; ++i) e->frame(engine::kHeadlessFrame);
  EXPECT_EQ(heard.enters, 0);
  EXPECT_FALSE(volume->enabled());
  car.set_rotation(turned(90));
  for (int i = 0; i < 60; ++i) e->frame(engine::kHeadlessFrame);
  EXPECT_TRUE(volume->enabled());
  EXPECT_EQ(heard.enters, 1);
}

}  // namespace
