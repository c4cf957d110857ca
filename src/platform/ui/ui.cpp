#include "platform/ui/ui.h"

#include "platform/core/engine.h"

namespace engine {

namespace {
template <class T>
void widget_fields(TypeBuilder<T>& t) {
  t.field("rect", &T::rect).field("color", &T::color);
}
}  // namespace

void Panel::describe(TypeBuilder<Panel>& t) { widget_fields(t); }
KERB_COMPONENT(Panel)

void Text::describe(TypeBuilder<Text>& t) {
  widget_fields(t);
  t.field("text", &Text::text)
      .field("font_size", &Text::font_size)
      .field("text_color", &Text::text_color)
      .field("align", &Text::align);
}
KERB_COMPONENT(Text)

void Image::describe(TypeBuilder<Image>& t) {
  widget_fields(t);
  t.field("icon", &Image::icon);
}
KERB_COMPONENT(Image)

void Button::describe(TypeBuilder<Button>& t) {
  widget_fields(t);
  t.field("label", &Button::label)
      .field("key", &Button::key)
      .field("target", &Button::target)
      .field("call", &Button::call)
      .check([](Button& b, LoadContext& ctx) {
        // The binding is checked now, so a typo fails the load, not the tap.
        const auto dot = b.call.find('.');
        if (dot == std::string::npos) ctx.fail("call \"" + b.call + "\" is not Type.Operation");
        const std::string type = b.call.substr(0, dot), op = b.call.substr(dot + 1);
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
  if (!active_and_enabled() || !bound_ || !op_) return;
  op_->call(*bound_);
}

}  // namespace engine
