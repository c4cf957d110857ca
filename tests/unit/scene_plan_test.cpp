// A scene built again from a kept document is made from what its first build
// learned: it must be the same scene as one built from the file, whatever the
// last one went through while it ran, and must follow the file when it changes.
#include <gtest/gtest.h>

#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fixture_components.h"
#include "platform/core/component.h"
#include "platform/core/scene_catalog.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"
#include "two_scenes.h"

namespace {

// Everything a build decides that can be read back generically: the tree, each
// object's tag, flag and pose, each component's type and enabled flag, and
// where each of its fields points.
std::string dump(const engine::Scene& scene) {
  std::ostringstream out;
  out << std::setprecision(9);
  scene.visit([&](engine::GameObject& o) {
    const glm::vec3 p = o.local_position();
    const glm::quat q = o.local_rotation();
    out << o.path() << " tag=" << o.tag() << " active=" << o.active_self() << " at=" << p.x << ','
        << p.y << ',' << p.z << " turn=" << q.w << ',' << q.x << ',' << q.y << ',' << q.z;
    for (auto& c : o.components()) {
      const engine::TypeInfo* t = c->type();
      out << "\n  " << (t ? t->name : "?") << " enabled=" << c->enabled();
      if (!t) continue;
      for (auto& f : t->fields) {
        auto one = [&](int i) {
          out << ' ' << f.name;
          if (i >= 0) out << i;
          out << (f.is_set(*c, i) ? "=" : "=unset");
          for (engine::GameObject* r : f.objects(*c, i)) out << (r ? r->path() : "null") << ';';
        };
        if (f.indices.empty())
          one(-1);
        else
          for (int i : f.indices) one(i);
      }
    }
    out << '\n';
  });
  return out.str();
}

TEST(ScenePlan, EveryGameSceneBuildsFromItsPlanAsFromItsFile) {
  auto e = engine::make_headless_engine({});
  engine::SceneCatalog& catalog = e->catalog();
  for (int i = 0; i < catalog.size(); ++i) {
    SCOPED_TRACE(catalog.name_at(i));
    const std::string& file = catalog.file_at(i);
    engine::Json doc = engine::load_scene_document(catalog.content_dir() + "/scenes/" + file, file);
    for (auto& hook : engine::scene_file_hooks()) hook(doc, catalog.content_dir(), file);
    const std::string from_file =
        dump(*engine::build_expanded_scene(*e, doc, file, catalog.name_at(i), i));
    const std::string first = dump(*catalog.build(*e, i));
    const std::string second = dump(*catalog.build(*e, i));  // learns the plan
    const std::string third = dump(*catalog.build(*e, i));   // built from it
    EXPECT_EQ(first, from_file);
    EXPECT_EQ(second, from_file);
    EXPECT_EQ(third, from_file);
  }
}

constexpr const char* kGood = R"({
  "materials": {"red": {"color": "#ff0000"}},
  "objects": [
    {"name": "A", "tag": "Mark", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [
      {"type": "Probe", "label": "a", "count": 7, "buddy": "B/C", "enabled": false},
      {"type": "Collider", "shape": "sphere", "size": [2, 3, 4], "trigger": true},
      {"type": "Renderer", "mesh": "a long model name over the short size", "material": "red"},
      {"type": "Light", "kind": "spot", "intensity": 2.5}]},
    {"name": "B", "active": false, "children": [
      {"name": "C", "components": [{"type": "Probe", "label": "c", "buddy": "A"}]}]}]})";

// What kGood says, read from the running scene.
void expect_good(engine::Engine& e) {
  engine::Scene& s = *e.scene();
  engine::GameObject* a = s.find_path("A");
  engine::GameObject* c = s.find_path("B/C");
  ASSERT_TRUE(a && c);
  EXPECT_EQ(s.root().children().size(), 2u);
  EXPECT_EQ(a->tag(), "Mark");
  EXPECT_EQ(a->local_position(), glm::vec3(1, 2, 3));
  EXPECT_NEAR(glm::distance(a->forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);  // turned 90° about y
  EXPECT_FALSE(s.find_path("B")->active_self());
  auto* pa = a->get<fixture::Probe>();
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(pa->label, "a");
  EXPECT_EQ(pa->count, 7);
  EXPECT_EQ(pa->buddy, c);  // this scene's object, not the last one's
  EXPECT_FALSE(pa->enabled());
  EXPECT_EQ(c->get<fixture::Probe>()->buddy, a);
  auto* collider = a->get<engine::Collider>();
  EXPECT_EQ(collider->shape, engine::Collider::Shape::sphere);
  EXPECT_EQ(collider->size, glm::vec3(2, 3, 4));
  EXPECT_TRUE(collider->trigger);
  EXPECT_EQ(a->get<engine::Renderer>()->mesh, "a long model name over the short size");
  EXPECT_EQ(a->get<engine::Light>()->kind, engine::Light::Kind::spot);
  EXPECT_FLOAT_EQ(a->get<engine::Light>()->intensity, 2.5f);
  engine::Material* red = s.material("red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(a->get<engine::Renderer>()->material, red);
  EXPECT_EQ(red->color, glm::vec4(1, 0, 0, 1));
}

// Whatever the running scene went through, the next load is the file's scene.
TEST(ScenePlan, ALoadAfterTheSceneWasChangedAtRunTimeIsTheFilesScene) {
  TwoScenes t("plan-run", "Other", "other.json", kGood, R"({"objects": [{"name": "X"}]})");
  auto& e = t.e;
  for (int load = 0; load < 4; ++load) {
    SCOPED_TRACE(load);
    e->load_scene_now(load == 1 ? "Other" : "Good");
    if (load == 1) e->load_scene_now("Good");
    expect_good(*e);
    e->frame(engine::kHeadlessFrame);
    engine::Scene& s = *e->scene();
    auto* pa = s.find_path("A")->get<fixture::Probe>();
    pa->label = "changed";
    pa->count = -1;
    pa->buddy = nullptr;
    pa->set_enabled(true);
    s.find_path("A")->set_tag("Other");
    s.find_path("A")->set_position({9, 9, 9});
    s.find_path("B")->set_active(true);
    s.destroy_now(*s.find_path("B/C"));
    s.add_object("Extra");
    s.material("red")->color = glm::vec4(0, 1, 0, 1);
    s.find_path("A")->get<engine::Collider>()->size = glm::vec3(5);
    s.find_path("A")->get<engine::Collider>()->trigger = false;
    s.find_path("A")->get<engine::Renderer>()->mesh = "box";
    s.find_path("A")->get<engine::Light>()->intensity = 0.0f;
  }
}

// A file read again from disk is what later loads build, never the last plan.
TEST(ScenePlan, AFileChangedOnDiskIsBuiltFromItsNewContent) {
  TwoScenes t("plan-disk", "Other", "other.json", kGood, R"({"objects": [{"name": "X"}]})");
  auto& e = t.e;
  for (int load = 0; load < 3; ++load) e->load_scene_now("Good");
  expect_good(*e);
  t.write("good.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Probe", "label": "new", "buddy": "D"}]},
      {"name": "D", "tag": "Fresh"}]})");
  e->catalog().build_from_disk(*e, 0);
  for (int load = 0; load < 3; ++load) {
    e->load_scene_now("Good");
    engine::Scene& s = *e->scene();
    EXPECT_EQ(s.find_path("B"), nullptr);
    ASSERT_NE(s.find_path("D"), nullptr);
    EXPECT_EQ(s.find_path("D")->tag(), "Fresh");
    auto* pa = s.find_path("A")->get<fixture::Probe>();
    EXPECT_EQ(pa->label, "new");
    EXPECT_EQ(pa->buddy, s.find_path("D"));
    EXPECT_EQ(s.find_path("A")->get<engine::Collider>(), nullptr);
  }
}

// A build that fails part-way keeps nothing of what it learned: the next one
// fails the same way instead of building half a scene.
TEST(ScenePlan, AFailedBuildLeavesNothingToBuildFrom) {
  TwoScenes t("plan-fail", "Broken", "broken.json", kGood,
              R"({"objects": [{"name": "C", "components": [{"type": "Probe", "label": "c"}]},
                  {"name": "D", "components": [{"type": "Probe", "buddy": "Missing"}]}]})");
  auto& e = t.e;
  e->load_scene_now("Good");
  std::string first;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      e->load_scene_now("Broken");
      FAIL() << "a broken scene loaded";
    } catch (const engine::SceneError& err) {
      if (attempt == 0) first = err.what();
      EXPECT_EQ(err.what(), first);
      EXPECT_NE(first.find("broken.json: D: Probe.buddy: no object at path \"Missing\""),
                std::string::npos)
          << first;
    }
    EXPECT_EQ(e->scene()->name(), "Good");
  }
  t.write("broken.json", R"({"objects": [{"name": "Fixed"}]})");
  e->catalog().build_from_disk(*e, 1);
  e->load_scene_now("Broken");
  EXPECT_NE(e->scene()->find_path("Fixed"), nullptr);
  e->load_scene_now("Broken");
  EXPECT_NE(e->scene()->find_path("Fixed"), nullptr);
  EXPECT_EQ(e->scene()->find_path("C"), nullptr);
}

}  // namespace
