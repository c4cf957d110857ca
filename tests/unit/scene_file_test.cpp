// A bad scene file is rejected with one message that says where and what.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fixture_components.h"
#include "platform/core/engine.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "two_scenes.h"

namespace {

// One broken scene and what its error must mention. `what` only labels the case in failure output.
struct BadFile {
  const char* what;
  const char* json;
  // Each part must occur somewhere in the message, in no set order, so the wording between them is
  // free to change.
  std::vector<const char*> message_parts;
};

class SceneFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(SceneFiles, RejectedWithAClearMessage) {
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/content";
  auto e = engine::make_headless_engine(h);
  const BadFile& c = GetParam();
  // Both calls belong in the try block: malformed JSON is refused while parsing, and the other
  // faults, such as an unknown type or a dangling path, when the scene is built.
  try {
    engine::Json doc = engine::parse_scene_text(c.json, "bad.json");
    engine::build_scene(*e, doc, "bad.json", "Bad", 9);
    // Reached only if nothing was thrown. It records a failure and returns, so it does not end up
    // in the handler below.
    FAIL() << c.what << ": loaded without complaint";
  } catch (const engine::SceneError& err) {
    // Another exception type is not caught here and fails the test, so every fault must arrive as
    // a SceneError.
    const std::string msg = err.what();
    for (const char* part : c.message_parts)
      EXPECT_NE(msg.find(part), std::string::npos)
          << c.what << ": \"" << part << "\" not in: " << msg;
  }
}

// Each text holds a single fault, so the message can only be about that one. In the first, the
// stray comma is on the third line, hence "bad.json:3:". The second puts its fault in a child, and
// the message must give the path "A/B". In the repeat case the range 40..1 runs backwards.
INSTANTIATE_TEST_SUITE_P(
    Faults, SceneFiles,
    ::testing::Values(BadFile{"bad JSON",
                              "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
                              {"bad.json:3:", "bad JSON"}},
                      BadFile{"unknown type",
                              R"({"objects": [{"name": "A", "children": [{"name": "B",
                 "components": [{"type": "Prob"}]}]}]})",
                              {"bad.json", "A/B", "unknown component type \"Prob\""}},
                      BadFile{"unknown field",
                              R"({"objects": [{"name": "A",
                 "components": [{"type": "Probe", "lable": "x"}]}]})",
                              {"bad.json", ": A:", "Probe.lable", "unknown field"}},
                      BadFile{"wrong kind",
                              R"({"objects": [{"name": "A",
                 "components": [{"type": "Probe", "label": 3}]}]})",
                              {"A", "Probe.label", "expected a string, got a number"}},
                      BadFile{"dangling path",
                              R"({"objects": [{"name": "A",
                 "components": [{"type": "Probe", "buddy": "Nowhere/X"}]}]})",
                              {"A", "Probe.buddy", "no object at path \"Nowhere/X\""}},
                      BadFile{"missing reference",
                              R"({"objects": [{"name": "A",
                 "components": [{"type": "Button", "call": "Probe.Press"}]}]})",
                              {"A", "Button.target", "not set"}},
                      BadFile{"button bound to nothing",
                              R"({"objects": [{"name": "A",
                 "components": [{"type": "Probe"}, {"type": "Button", "target": "A",
                 "call": "Probe.Pres"}]}]})",
                              {"A", "Button", "Probe has no operation \"Pres\""}},
                      BadFile{"unknown object key",
                              R"({"objects": [{"name": "A", "postion": [0, 0, 0]}]})",
                              {"A", "postion", "unknown key"}},
                      BadFile{"two objects, one path",
                              R"({"objects": [{"name": "A"}, {"name": "A"}]})",
                              {"A", "two objects with this path"}},
                      BadFile{"bad repeat",
                              R"({"objects": [{"repeat": "40..1", "name": "L{N}"}]})",
                              {"bad.json", "repeat"}},
                      BadFile{"unknown material",
                              R"({"objects": [{"name": "A",
                 "components": [{"type": "Renderer", "material": "gold"}]}]})",
                              {"A", "Renderer.material", "no material named \"gold\""}},
                      BadFile{"unknown kind of a named choice",
                              R"({"objects": [{"name": "A",
                 "components": [{"type": "Collider", "shape": "cone"}]}]})",
                              {"A", "Collider.shape",
                               "\"cone\" is not one of box, sphere, cylinder"}}));

// In the broken scene C is valid and comes before D, whose reference fails. C could therefore have
// been created by the time the fault is found, and its "broken" label would show in the log if it
// had been allowed to run.
TEST(SceneFiles, FailedLoadKeepsTheOldSceneRunning) {
  TwoScenes t("scenes", "Broken", "broken.json",
              R"({"objects": [{"name": "C", "components": [{"type": "Probe", "label": "good"}]}]})",
              R"({"objects": [{"name": "C", "components": [{"type": "Probe", "label": "broken"}]},
                         {"name": "D", "components": [{"type": "Probe", "buddy": "E"}]}]})");
  auto& e = t.e;
  e->load_scene_now("Good");
  // The immediate load hands its fault to the caller, while the requested load further down must
  // not throw out of the frame.
  EXPECT_THROW(e->load_scene_now("Broken"), engine::SceneError);
  EXPECT_EQ(e->scene()->name(), "Good");
  for (auto& line : e->log().lines()) {
    EXPECT_EQ(line.find("broken:"), std::string::npos) << "half-built scene ran: " << line;
    // This line would mean that the old scene had been shut down before the new one was known to
    // be good.
    EXPECT_NE(line, "good: disable");
  }
  // A requested load of a broken scene logs the fault and keeps playing.
  e->load_scene("Broken");
  // The request is carried out during the frame, so the scene and the log can be checked only
  // after it.
  e->frame(engine::kHeadlessFrame);
  EXPECT_EQ(e->scene()->name(), "Good");
  // The fault is expected as the newest log line, so nothing may be logged after it in that frame.
  EXPECT_NE(e->log().lines().back().find("broken.json: D: Probe.buddy"), std::string::npos);
}

// A start reads the first scene's file ahead of its build: the build then finds it
// read, and a file that failed is read again (and its fault told) by the build.
TEST(SceneFiles, PreparedAheadBuildsTheSameAndAFaultWaitsForTheBuild) {
  // The second file breaks off in the middle of its JSON, so reading it ahead must fail quietly
  // and loading it must fail aloud.
  TwoScenes t("prepare", "Later", "later.json", R"({"objects": [{"name": "C"}]})",
              R"({"objects": [{"name": "C",)");
  auto& e = t.e;
  // Includes -1, which is no scene's index, as well as the broken file. An exception from any of
  // them would fail the test here.
  for (int index : {-1, 0, 1, 2}) e->catalog().prepare(index);  // never throws
  // Edited after it was read ahead: the build uses what was read.
  t.write("good.json", R"({"objects": [{"name": "Edited"}]})");
  e->load_scene_now("Good");
  // Finding "C" proves that the text read ahead was used. Had the build gone back to the disk, the
  // scene would hold "Edited" instead.
  EXPECT_NE(e->scene()->find_path("C"), nullptr);
  try {
    // The earlier failure must not be lost or kept as an empty scene: the build reads the file
    // again and reports file and line itself.
    e->load_scene_now("Later");
    FAIL() << "a broken file loaded";
  } catch (const engine::SceneError& err) {
    EXPECT_NE(std::string(err.what()).find("later.json:1:"), std::string::npos) << err.what();
  }
  t.write("later.json", R"({"objects": [{"name": "Fixed"}]})");
  // A failed read is not remembered, so mending the file is enough and the same engine can load
  // it.
  e->load_scene_now("Later");
  EXPECT_NE(e->scene()->find_path("Fixed"), nullptr);
}

TEST(SceneFiles, RepeatAndNumberedFieldsExpand) {
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/content";
  auto e = engine::make_headless_engine(h);
  // The outer repeat names its counter R, and the inner one uses the default N. Inner objects see
  // both, which gives two rows of three cells. Position entries may be expressions in braces,
  // mixed with plain numbers.
  auto doc = engine::parse_scene_text(R"({"objects": [
      {"name": "Rows", "children": [
        {"repeat": "1..2", "as": "R", "name": "Row{R}", "children": [
          {"repeat": "1..3", "name": "Cell{R}_{N}", "position": ["{N*2}", "{R}", 0]}]}]}]})",
                                      "t.json");
  auto scene = engine::build_scene(*e, doc, "t.json", "T", 0);
  // Row 2, cell 3: the names are filled in at both levels before the path is looked up.
  auto* cell = scene->find_path("Rows/Row2/Cell2_3");
  // Has to stop the test, since the pointer is used right below.
  ASSERT_NE(cell, nullptr);
  // N = 3 makes "{N*2}" 6, and R = 2 gives the y value. Both arrive as numbers although the file
  // holds them as strings.
  EXPECT_FLOAT_EQ(cell->local_position().x, 6.0f);
  EXPECT_FLOAT_EQ(cell->local_position().y, 2.0f);
}

}  // namespace
