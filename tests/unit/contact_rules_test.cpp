// The one set of vehicle contact rules, as each mode's row configures it: who
// counts chances, who fails on a loose load, and that every hazard rumbles.
#include "state/contact_rules.h"

#include <gtest/gtest.h>

#include "platform/core/registry.h"
#include "scene_text_fixture.h"

namespace {

// Builds small scenes from JSON text and calls the contact handlers by hand, with no physics step
// between, so an outcome depends on the rules component and the tags it meets. Results are read
// back from state that outlives a scene: static fields looked up by name in the Registry, and the
// run's hazard counter. That is why the first test clears both before each row. The second test
// stops at loading, where a missing body must raise an error.
class ContactRules : public SceneTextTest {};

TEST_F(ContactRules, EachModesRowDecidesWhatAHitCosts) {
  struct Case {
    const char* rules;
    const char* flag;  // Type.static that the second hit or a loose load raises
    bool second_hit_fails;
    bool load_fails;
  };
  const Case cases[] = {{"Player", "GamePlayParking.isFailed", true, false},
                        {"Player1", "CargoGamePlay.isFailed", false, true},
                        {"DrivingPlayer", "GamePlay1.isFailed", true, false}};
  auto& registry = engine::Registry::instance();
  for (const Case& c : cases) {
    registry.reset_statics();
    kerbside::run::hazards_touched = 0;
    const std::string flag = c.flag;
    // "GamePlay1.isFailed" has its dot at index 9, which gives the type "GamePlay1" and the field
    // "isFailed".
    const auto dot = flag.find('.');
    const engine::StaticInfo* failed =
        registry.find(flag.substr(0, dot))->static_field(flag.substr(dot + 1));
    auto scene = build(std::string(R"({"objects": [
      {"name": "Car", "components": [{"type": "Rigidbody"}, {"type": ")") +
                       c.rules + R"("}]},
      {"name": "Cone", "tag": "Enemy"}, {"name": "Oil", "tag": "Enemy2"},
      {"name": "Load", "tag": "Box"}]})");
    engine::GameObject& car = *scene->find_path("Car");
    auto& rules = *car.get<kerbside::VehicleContacts>();
    rules.start();
    // The engine and its device serve all three rows, so the count runs on and only the difference
    // belongs to this row.
    const auto rumbles = eng_->device().vibrations();
    rules.on_collision_enter(*scene->find_path("Cone"));
    rules.on_trigger_enter(*scene->find_path("Oil"));
    EXPECT_EQ(eng_->device().vibrations() - rumbles, 2u) << c.rules;
    EXPECT_EQ(kerbside::run::hazards_touched, 2) << c.rules << ": each hit costs a star";
    EXPECT_EQ(failed->get(), c.second_hit_fails ? "true" : "false") << c.rules;
    // The second hit may have raised the flag; left standing, it would read as a failure by the
    // loose load in the "Player" row.
    registry.reset_statics();
    rules.on_trigger_enter(*scene->find_path("Load"));
    EXPECT_EQ(failed->get(), c.load_fails ? "true" : "false") << c.rules << ": a loose load";
  }
}

TEST_F(ContactRules, AVehicleWithoutABodyIsRefusedAtLoad) {
  for (const char* rules : {"Player1", "DrivingPlayer"}) {
    try {
      build(std::string(R"({"objects": [{"name": "Car", "components": [{"type": ")") + rules +
            R"("}]}]})");
      ADD_FAILURE() << rules << ": loaded";
    } catch (const engine::SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("the vehicle that carries ") + rules +
                                           " needs a Rigidbody"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
