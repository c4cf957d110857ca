// The names the game hands the engine's tools are the game's own: each one is
// filled, each component type is the game's class under that name, and each field
// is one that class reads. A class renamed (its registered name follows it) or a
// name added to the engine's list but never handed fails here, not silently in
// the autopilot or a level's pieces.
#include "platform/core/game_names.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "cargo/container_true_false.h"
#include "cargo/floor_fail.h"
#include "driving/gates.h"
#include "parking/next_parking.h"
#include "platform/core/registry.h"
#include "state/bay_lines.h"

namespace {

TEST(GameNames, EveryNameIsHanded) {
  const engine::GameNames& n = engine::game_names();
  const std::vector<std::pair<const char*, const std::string*>> all = {
      {"goal_tag", &n.goal_tag},
      {"vehicle_tag", &n.vehicle_tag},
      {"load_tag", &n.load_tag},
      {"hazard_tag", &n.hazard_tag},
      {"hazard_volume_tag", &n.hazard_volume_tag},
      {"quiet_hazard_tag", &n.quiet_hazard_tag},
      {"bay_type", &n.bay_type},
      {"bay_current_field", &n.bay_current_field},
      {"bay_next_field", &n.bay_next_field},
      {"floor_sensor_type", &n.floor_sensor_type},
      {"bay_lines_type", &n.bay_lines_type},
      {"checkpoint_type", &n.checkpoint_type},
      {"checkpoint_closed_field", &n.checkpoint_closed_field},
      {"checkpoint_open_field", &n.checkpoint_open_field},
      {"gate_type", &n.gate_type},
  };
  // Every member is in the table above: a member added without a row changes the size.
  EXPECT_EQ(sizeof(engine::GameNames), all.size() * sizeof(std::string));
  for (const auto& [what, name] : all) EXPECT_FALSE(name->empty()) << what << " was not handed";
  // Six tags the contact rules tell apart: no two may be the same.
  const std::vector<std::string> tags = {n.goal_tag,   n.vehicle_tag,       n.load_tag,
                                         n.hazard_tag, n.hazard_volume_tag, n.quiet_hazard_tag};
  for (std::size_t i = 0; i < tags.size(); ++i)
    for (std::size_t j = i + 1; j < tags.size(); ++j) EXPECT_NE(tags[i], tags[j]);
}

TEST(GameNames, TypesAndFieldsAreTheGamesComponents) {
  const engine::GameNames& n = engine::game_names();
  struct Row {
    const std::string& type;
    std::type_index cls;
    std::vector<std::string> fields;
  };
  const Row rows[] = {
      {n.bay_type, typeid(kerbside::NextParking), {n.bay_current_field, n.bay_next_field}},
      {n.floor_sensor_type, typeid(kerbside::FloorFail), {}},
      {n.bay_lines_type, typeid(kerbside::BayLines), {}},
      {n.checkpoint_type,
       typeid(kerbside::ContainerTrueFalse),
       {n.checkpoint_closed_field, n.checkpoint_open_field}},
      {n.gate_type, typeid(kerbside::DrivingGate), {}},
  };
  for (const Row& r : rows) {
    const engine::TypeInfo* t = engine::Registry::instance().find(r.type);
    ASSERT_NE(t, nullptr) << r.type << " is no registered component";
    EXPECT_EQ(t->type, r.cls) << r.type << " is registered for another class";
    for (const std::string& f : r.fields)
      EXPECT_NE(t->field(f), nullptr) << r.type << " has no field " << f;
  }
}

}  // namespace
