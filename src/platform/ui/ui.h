#pragma once
// User-interface elements. Rects are in a 1280×720 reference canvas, from the top
// left, scaled to the window; later siblings draw over earlier ones and take the
// click first, so a lock laid over a button keeps it from being pressed.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "platform/core/component.h"

namespace engine {

class LoadContext;
struct OpInfo;

// Which edges of the window a widget keeps its canvas distance from; `inherit`
// takes the anchor of the widget above it (the canvas centre at the top).
enum class Anchor {
  inherit,
  centre,
  top_left,
  top,
  top_right,
  left,
  right,
  bottom_left,
  bottom,
  bottom_right
};

class Widget : public Component {
 public:
  glm::vec4 rect{0.0f, 0.0f, 1280.0f, 720.0f};  // x, y, w, h
  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.0f};      // fill; alpha 0 draws nothing
  Anchor anchor = Anchor::inherit;              // from "anchor": "top-left", "bottom", …
  std::string anchor_name;
  // A hint shown for `fade_after` seconds of game time, then faded out over
  // `fade_time`; 0 keeps it. Only the look fades: the object stays active.
  float fade_after = 0.0f;
  float fade_time = 0.8f;
  double shown_since = 0.0;  // the scaled clock when the widget last came on

  void on_enable() override;
  float fade_opacity(double now) const;
};

// Reads the "anchor" name into Widget::anchor; a load check.
void read_anchor(Widget& w, LoadContext& ctx);

// A screen of the interface; its children are drawn on it.
class Panel : public Widget {
 public:
  static void describe(TypeBuilder<Panel>& t);
  // A panel in front of everything (options): while it shows, the banner ads in
  // the window's corners are dimmed so that they read as behind it.
  bool dims_ads = false;
};

class Text : public Widget {
 public:
  static void describe(TypeBuilder<Text>& t);
  std::string text;
  float font_size = 28.0f;
  glm::vec4 text_color{1.0f};
  std::string align = "center";  // "left", "center", "right"
};

class Image : public Widget {
 public:
  static void describe(TypeBuilder<Image>& t);
  std::string icon;     // a drawn symbol: "lock", "pause", "arrow-left", "check", …
  std::string caption;  // a line under the symbol (a locked level's number)
};

// A mark that shows only while a stored setting holds 1: a finished level's tick on
// its grid tile ("level12"). It takes no clicks, so the tile under it still opens.
class ProgressMark : public Widget {
 public:
  static void describe(TypeBuilder<ProgressMark>& t);
  std::string key;  // the stored setting, e.g. "level12"
  std::string icon = "check";
  glm::vec4 ink{0.35f, 0.85f, 0.45f, 1.0f};
  bool shown();  // reads the setting (resolved once)

 private:
  bool resolved_ = false;
  std::uint32_t slot_ = 0;
};

// A level's stars as three star shapes, the earned ones filled. With a `record`
// ("stars/12") it shows that stored best and nothing while there is none (a grid
// tile); `key` does the same for a settings key ("stars12", as older scenes had
// it). Without either it shows `count`, which the game sets (an end panel).
class StarMark : public Widget {
 public:
  static void describe(TypeBuilder<StarMark>& t);
  std::string key;
  std::string record;  // NS/NAME
  int count = 0;
  glm::vec4 ink{1.0f, 0.82f, 0.25f, 1.0f};
  int stars();  // 0..3

 private:
  bool resolved_ = false;
  std::uint32_t slot_ = 0;
};

// A star and the sum of the stored values beside it (the menu's total of every
// level's best stars): with `records` the records first … last of that namespace,
// else the settings keys `prefix`+first … `prefix`+last.
class StarTotal : public Widget {
 public:
  static void describe(TypeBuilder<StarTotal>& t);
  std::string prefix = "stars";
  std::string records;
  int first = 1;
  int last = 50;
  float font_size = 30.0f;
  glm::vec4 ink{1.0f, 0.82f, 0.25f, 1.0f};
  int sum();
};

// Calls a public operation of a component when pressed.
class Button : public Widget {
 public:
  static void describe(TypeBuilder<Button>& t);
  void press();  // runs the bound operation, if the button is live
  std::string label;
  std::string key;  // a keyboard shortcut, e.g. "Escape"
  GameObject* target = nullptr;
  std::string call;  // "Type.Operation"

 private:
  Component* bound_ = nullptr;
  const OpInfo* op_ = nullptr;
};

}  // namespace engine
