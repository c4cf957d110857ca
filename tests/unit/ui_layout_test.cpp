// Where widgets land on windows of any shape, and what a click or a key reaches.
#include "platform/ui/ui_layout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_catalog.h"
#include "platform/headless/headless_runtime.h"
#include "scene_text_fixture.h"

namespace {

using engine::Anchor;
using engine::Layout;

// Checks how a 1280 by 720 canvas is laid over windows of other sizes, then which widget a click
// or a key finds there. A Layout maps canvas rectangles to window pixels by a uniform scale and an
// anchor, except that a full-canvas rectangle fills the window. place_widgets turns a scene, a
// layout and a time into a list, which widget_at, button_for_key and last_cover then read. The
// list is a snapshot, so it must be filled again after the scene or the time changes.
struct Mapped {
  const char* what;
  int width, height;
  // Left, top, width and height in canvas units; the four floats below are the expected rectangle
  // in window pixels.
  glm::vec4 canvas;
  Anchor anchor;
  float x, y, w, h;
};

class LayoutMaps : public ::testing::TestWithParam<Mapped> {};

TEST_P(LayoutMaps, KeepsTheAnchorsEdges) {
  const Mapped& m = GetParam();
  // The scale is the smaller of the two window ratios: 2340 / 1280 is about 1.83 and 1080 / 720 is
  // 1.5, so 1.5. A right anchor keeps the scaled distance to the right edge: x 1180 is 100 from
  // the canvas edge, so it lands at 2340 - 100 * 1.5 = 2190. A centre anchor adds half of the
  // spare width instead.
  const engine::ScreenRect r = Layout(m.width, m.height).map(m.canvas, m.anchor);
  EXPECT_FLOAT_EQ(r.x, m.x) << m.what;
  EXPECT_FLOAT_EQ(r.y, m.y) << m.what;
  EXPECT_FLOAT_EQ(r.w, m.w) << m.what;
  EXPECT_FLOAT_EQ(r.h, m.h) << m.what;
}

// 2340×1080: scale 1.5, the canvas centred 210 px from each side.
// 1024×768 (4:3): scale 0.8, the canvas centred 96 px from the top and bottom.
INSTANTIATE_TEST_SUITE_P(
    Windows, LayoutMaps,
    ::testing::Values(
        Mapped{"1280x720 is the canvas",
               1280,
               720,
               {24, 16, 260, 64},
               Anchor::top_right,
               24,
               16,
               260,
               64},
        Mapped{"wide, centred", 2340, 1080, {24, 16, 260, 64}, Anchor::centre, 246, 24, 390, 96},
        Mapped{"wide, top-left", 2340, 1080, {24, 16, 260, 64}, Anchor::top_left, 36, 24, 390, 96},
        Mapped{"wide, top-right",
               2340,
               1080,
               {1180, 64, 80, 80},
               Anchor::top_right,
               2190,
               96,
               120,
               120},
        Mapped{"wide, bottom-left",
               2340,
               1080,
               {40, 560, 130, 130},
               Anchor::bottom_left,
               60,
               840,
               195,
               195},
        Mapped{"wide, top keeps the centre across",
               2340,
               1080,
               {490, 16, 300, 56},
               Anchor::top,
               945,
               24,
               450,
               84},
        Mapped{"4:3, top-left",
               1024,
               768,
               {24, 16, 260, 64},
               Anchor::top_left,
               19.2f,
               12.8f,
               208,
               51.2f},
        Mapped{"4:3, bottom-right",
               1024,
               768,
               {1110, 560, 130, 130},
               Anchor::bottom_right,
               888,
               640,
               104,
               104},
        Mapped{"4:3, centred", 1024, 768, {0, 0, 640, 360}, Anchor::centre, 0, 96, 512, 288},
        Mapped{"a full-canvas screen fills any window",
               2340,
               1080,
               {0, 0, 1280, 720},
               Anchor::centre,
               0,
               0,
               2340,
               1080}));

// Takes build from the base fixture, which turns a JSON string into the scene the tests place.
class Screen : public SceneTextTest {};

// A small screen: a level button under a lock, one beside it, an empty layout
// panel, a dimmed hint that fades, a pause panel that is off and a corner button.
constexpr const char* kGrid = R"({"objects": [
  {"name": "Controller", "components": [{"type": "Probe", "label": "c"}]},
  {"name": "UI", "components": [{"type": "Panel", "rect": [0, 0, 1280, 720]}], "children": [
    {"name": "Level1", "components": [{"type": "Button", "rect": [100, 100, 120, 80], "key": "Return",
      "target": "Controller", "call": "Probe.Press"}]},
    {"name": "Level2", "components": [{"type": "Button", "rect": [300, 100, 120, 80], "key": "N",
      "target": "Controller", "call": "Probe.Press"}]},
    {"name": "l2", "components": [{"type": "Image", "rect": [300, 100, 120, 80], "icon": "lock"}]},
    {"name": "Layout", "components": [{"type": "Panel", "rect": [0, 0, 1280, 720]}]},
    {"name": "Hint", "components": [{"type": "Panel", "rect": [80, 80, 180, 140], "color": "#00000066",
      "fade_after": 4, "fade_time": 1}], "children": [
      {"name": "Icon", "components": [{"type": "Image", "rect": [500, 100, 60, 60], "icon": "hand"}]}
    ]},
    {"name": "PausePanel", "active": false, "components": [
      {"type": "Panel", "rect": [0, 0, 1280, 720], "color": "#000000ff"}], "children": [
      {"name": "Resume", "components": [{"type": "Button", "rect": [490, 280, 300, 80], "key": "Return",
        "target": "Controller", "call": "Probe.Press"}]}
    ]},
    {"name": "Corner", "components": [{"type": "Panel", "rect": [1180, 64, 80, 80], "anchor": "top-right"}],
     "children": [{"name": "Pause", "components": [{"type": "Button", "rect": [1180, 64, 80, 80],
       "key": "Escape", "target": "Controller", "call": "Probe.Press"}]}]}
  ]}
]})";

TEST_F(Screen, ClicksReachTheTopmostWidgetThatShowsSomething) {
  auto scene = build(kGrid);
  const Layout layout(1280, 720);
  std::vector<engine::PlacedWidget> placed;
  // Places the widgets afresh for each lookup, because the hint's fade depends on the time passed
  // in and the tests switch panels on between lookups.
  auto at = [&](double now, float x, float y) -> engine::GameObject* {
    engine::place_widgets(*scene, layout, now, &placed);
    engine::Widget* w = engine::widget_at(placed, x, y);
    return w ? &w->game_object() : nullptr;
  };
  auto name = [](engine::GameObject* o) { return o ? o->name() : std::string("nothing"); };
  // The point lies in both Level2 and l2, which have the same rectangle; l2 comes later in the
  // scene, so it is on top.
  EXPECT_EQ(name(at(0, 350, 140)), "l2") << "the lock keeps level 2's button from the click";
  EXPECT_EQ(name(at(0, 640, 500)), "nothing") << "empty layout panels let clicks through";
  EXPECT_EQ(name(at(0, 150, 140)), "Hint") << "a dimmed hint over level 1 takes its click";
  // The fade starts at 4 s and takes 1 s, so at 4.5 s half of it is left and at 5.0 s nothing is.
  // A widget stops taking clicks once it has fully faded, not when the fade begins.
  EXPECT_EQ(name(at(4.5, 150, 140)), "Hint") << "half faded it still shows";
  EXPECT_EQ(name(at(5.0, 150, 140)), "Level1") << "faded out, the hint lets the click through";
  // The icon spans x 500 to 560 while its parent ends at x 260, so a child is reachable outside
  // its parent's rectangle. At 3.0 s the fade has not begun.
  EXPECT_EQ(name(at(3.0, 520, 120)), "Icon") << "the hint's children fade with it";
  EXPECT_EQ(name(at(5.0, 520, 120)), "nothing");

  scene->find_path("UI/PausePanel")->set_active(true);
  EXPECT_EQ(name(at(5.0, 150, 140)), "PausePanel") << "an opaque screen covers the grid";
  // A child is placed above its own parent, so the button is found although the opaque panel
  // covers the same point.
  EXPECT_EQ(name(at(5.0, 600, 300)), "Resume");
}

TEST_F(Screen, KeysPressTheTopmostReachableButton) {
  auto scene = build(kGrid);
  const Layout layout(2340, 1080);
  std::vector<engine::PlacedWidget> placed;
  auto key = [&](const char* k) -> std::string {
    // At 10 s the hint over Level1 has long faded out, which leaves that button free to answer its
    // key.
    engine::place_widgets(*scene, layout, 10.0, &placed);
    engine::Button* b = engine::button_for_key(placed, k);
    return b ? b->game_object().name() : "nothing";
  };
  EXPECT_EQ(key("return"), "Level1") << "key names match case aside";
  EXPECT_EQ(key("N"), "nothing") << "a locked button's key does nothing";
  EXPECT_EQ(key("Escape"), "Pause") << "found where its anchor put it";
  EXPECT_EQ(key(""), "nothing");
  scene->find_path("UI/PausePanel")->set_active(true);
  // Level1 and Resume share the Return key. The active panel covers Level1, so the key goes to
  // Resume without the scene having to disable the grid.
  EXPECT_EQ(key("Return"), "Resume") << "the pause panel's button, not the covered grid's";
  EXPECT_EQ(key("Escape"), "Pause") << "drawn after the panel, the corner button stays on top";
}

TEST_F(Screen, ChildrenFollowTheirPanelsAnchorAndCoversAreFound) {
  auto scene = build(kGrid);
  const Layout layout(2340, 1080);
  std::vector<engine::PlacedWidget> placed;
  engine::place_widgets(*scene, layout, 0.0, &placed);
  // Points into placed, so it must not be used after the list is filled again further down.
  const engine::PlacedWidget* pause = nullptr;
  for (const auto& p : placed)
    if (p.widget->game_object().name() == "Pause") pause = &p;
  ASSERT_NE(pause, nullptr);
  // The button names no anchor of its own. Its place comes from Corner's top-right anchor; centred
  // on the canvas it would land at 210 + 1180 * 1.5 = 1980.
  EXPECT_FLOAT_EQ(pause->rect.x, 2190.0f);
  EXPECT_FLOAT_EQ(pause->rect.y, 96.0f);
  EXPECT_FALSE(engine::last_cover(placed, layout).has_value()) << "the root panel has no fill";
  scene->find_path("UI/PausePanel")->set_active(true);
  engine::place_widgets(*scene, layout, 0.0, &placed);
  // The answer is an index into placed, empty when no widget covers the window. The hint is filled
  // too, but it is small and translucent, so it doesn't count.
  const auto cover = engine::last_cover(placed, layout);
  ASSERT_TRUE(cover.has_value());
  EXPECT_EQ(placed[*cover].widget->game_object().name(), "PausePanel");
}

TEST_F(Screen, AMisspeltAnchorFailsTheLoad) {
  try {
    build(
        R"({"objects": [{"name": "A", "components": [{"type": "Panel", "anchor": "top-lft"}]}]})");
    // Reached when build does not throw, so a scene that loads despite the bad anchor fails the
    // test.
    FAIL() << "loaded";
  } catch (const engine::SceneError& e) {
    // The message has to quote the bad value beside its field name, so that the mistake can be
    // found in the scene's text.
    EXPECT_NE(std::string(e.what()).find("anchor \"top-lft\""), std::string::npos) << e.what();
  }
}

}  // namespace
