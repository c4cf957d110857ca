/*
 * Ties the widgets to the scene loader and works out the values they show. Each `describe` names
 * the fields a scene may set, and some add a check that rejects bad text or, for a button, turns
 * it into pointers used later. After loading, the fade, star and progress queries compute their
 * answer on each call from the clock, a stored value or a plain field.
 */
#include "platform/ui/ui.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/widget_describe.h"

namespace engine {

namespace {

// One accepted spelling and the anchor it stands for. `inherit` has no spelling: it is what a
// widget keeps when its scene names no anchor.
struct AnchorName {
  const char* name;
  Anchor anchor;
};
constexpr AnchorName kAnchors[] = {
    {"centre", Anchor::centre},       {"center", Anchor::centre},
    {"top-left", Anchor::top_left},   {"top", Anchor::top},
    {"top-right", Anchor::top_right}, {"left", Anchor::left},
    {"right", Anchor::right},         {"bottom-left", Anchor::bottom_left},
    {"bottom", Anchor::bottom},       {"bottom-right", Anchor::bottom_right}};

}  // namespace

void read_anchor(Widget& w, LoadContext& ctx) {
  // A misspelt anchor fails the load instead of sitting silently in the middle.
  if (w.anchor_name.empty()) return;
  // Names match exactly, case included. A spelling added to the table belongs in the failure text
  // below too, which is written out by hand.
  for (const AnchorName& a : kAnchors)
    if (w.anchor_name == a.name) {
      w.anchor = a.anchor;
      return;
    }
  ctx.fail("anchor \"" + w.anchor_name +
           "\" is none of centre, top-left, top, top-right, left, right, bottom-left, bottom, "
           "bottom-right");
}

void Widget::on_enable() {
  // Coming on again restarts the count, so a hint shown a second time is fully opaque again. An
  // override of `on_enable` has to call this one to keep that.
  shown_since = engine().time().now();
}

// With `fade_after` 3 and `fade_time` 0.8, a widget on for 2 s gives 1, at 3.2 s gives 1 - 0.2 /
// 0.8 = 0.75, and from 3.8 s on gives 0.
float Widget::fade_opacity(double now) const {
  if (fade_after <= 0.0f) return 1.0f;
  const double into = now - shown_since - static_cast<double>(fade_after);
  if (into <= 0.0) return 1.0f;
  // No fade time means a cut straight to invisible, and keeps the division below from a zero
  // divisor.
  if (fade_time <= 0.0f) return 0.0f;
  return static_cast<float>(std::max(0.0, 1.0 - into / static_cast<double>(fade_time)));
}

void Panel::describe(TypeBuilder<Panel>& t) {
  describe_widget(t);
  t.field("dims_ads", &Panel::dims_ads);
}
KERB_COMPONENT(Panel)

void Text::describe(TypeBuilder<Text>& t) {
  describe_widget(t);
  t.field("text", &Text::text)
      .field("font_size", &Text::font_size)
      .field("text_color", &Text::text_color)
      .field("align", &Text::align);
}
KERB_COMPONENT(Text)

void Image::describe(TypeBuilder<Image>& t) {
  describe_widget(t);
  t.field("icon", &Image::icon).field("caption", &Image::caption);
}
KERB_COMPONENT(Image)

void ProgressMark::describe(TypeBuilder<ProgressMark>& t) {
  describe_widget(t);
  t.field("key", &ProgressMark::key)
      .field("icon", &ProgressMark::icon)
      .field("ink", &ProgressMark::ink);
}
KERB_COMPONENT(ProgressMark)

bool ProgressMark::shown() {
  if (key.empty()) return false;
  Settings& s = engine().settings();
  // The name is looked up once; the value is read on each call, so a change to the setting shows
  // at the next one. A `key` changed after the first call is not looked up again.
  if (!resolved_) {
    slot_ = s.resolve(key);
    resolved_ = true;
  }
  // Exactly 1 counts: a setting holding 2 leaves the mark hidden.
  return s.get(slot_) == 1;
}

void StarMark::describe(TypeBuilder<StarMark>& t) {
  describe_widget(t);
  t.field("key", &StarMark::key)
      .field("record", &StarMark::record)
      .field("count", &StarMark::count)
      .field("ink", &StarMark::ink)
      .check([](StarMark& m, LoadContext& ctx) {
        std::string_view ns, name;
        // Only the success of the split matters here; `stars` splits again without testing the
        // result, relying on this check.
        if (!m.record.empty() && !Records::split(m.record, &ns, &name))
          ctx.fail("record \"" + m.record + "\" is not NS/NAME");
      });
}
KERB_COMPONENT(StarMark)

int StarMark::stars() {
  // A record wins over a key, and a key over `count`. Both stores share `slot_` and `resolved_`,
  // so the choice between them has to be settled before the first call.
  if (!record.empty()) {
    Records& r = engine().records();
    if (!resolved_) {
      std::string_view ns, name;
      Records::split(record, &ns, &name);
      slot_ = r.resolve(ns, name);
      resolved_ = true;
    }
    return std::clamp(r.integer_or(slot_, 0), 0, 3);
  }
  if (key.empty()) return std::clamp(count, 0, 3);
  Settings& s = engine().settings();
  if (!resolved_) {
    slot_ = s.resolve(key);
    resolved_ = true;
  }
  return std::clamp(s.get(slot_), 0, 3);
}

void StarTotal::describe(TypeBuilder<StarTotal>& t) {
  describe_widget(t);
  t.field("prefix", &StarTotal::prefix)
      .field("records", &StarTotal::records)
      .field("first", &StarTotal::first)
      .field("last", &StarTotal::last)
      .field("font_size", &StarTotal::font_size)
      .field("ink", &StarTotal::ink)
      .check([](StarTotal& t, LoadContext& ctx) {
        std::string_view ns, name;
        // A namespace has no name part to split, so a sample one is added: "stars" is tried as
        // "stars/1". Text with a slash of its own is refused first.
        if (!t.records.empty() && (t.records.find('/') != std::string::npos ||
                                   !Records::split(t.records + "/1", &ns, &name)))
          ctx.fail("records \"" + t.records + "\" is not a namespace");
      });
}
KERB_COMPONENT(StarTotal)

int StarTotal::sum() {
  int total = 0;
  if (!records.empty()) {
    const Records& r = engine().records();
    // Both ends count, and `first` above `last` sums to 0. Clamping comes before adding, so stored
    // values 3, 5 and -1 make 3 + 3 + 0 = 6.
    for (int n = first; n <= last; ++n)
      total += std::clamp(r.integer_or(records, std::to_string(n), 0), 0, 3);
    return total;
  }
  const Settings& s = engine().settings();
  for (int n = first; n <= last; ++n) total += std::clamp(s.get(prefix + std::to_string(n)), 0, 3);
  return total;
}

void Button::describe(TypeBuilder<Button>& t) {
  describe_widget(t);
  t.field("label", &Button::label)
      .field("key", &Button::key)
      .field("target", &Button::target)
      .field("call", &Button::call)
      .check([](Button& b, LoadContext& ctx) {
        // The binding is checked now, so a typo fails the load, not the tap.
        const auto dot = b.call.find('.');
        if (dot == std::string::npos) ctx.fail("call \"" + b.call + "\" is not Type.Operation");
        // Split at the first dot: "Door.Open" gives type "Door" and operation "Open".
        const std::string type = b.call.substr(0, dot), op = b.call.substr(dot + 1);
        // The first component of that type is the one bound. `bound_` does not own it, so the
        // component has to live as long as the button can be pressed.
        for (auto& c : b.target->components()) {
          if (c->type() && c->type()->name == type) {
            b.op_ = c->type()->op(op);
            if (!b.op_) ctx.fail(type + " has no operation \"" + op + "\"");
            b.bound_ = c.get();
            return;
          }
        }
        ctx.fail("object \"" + b.target->path() + "\" has no " + type);
      });
}
KERB_COMPONENT(Button)

void Button::press() {
  // Both pointers come from the load check, so a button that never went through it does nothing
  // when pressed.
  if (!active_and_enabled() || !bound_ || !op_) return;
  op_->call(*bound_);
}

}  // namespace engine
