#pragma once
// The fields every widget type has, for the widgets' describe().
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace engine {

template <class T>
void describe_widget(TypeBuilder<T>& t) {
  t.field("rect", &T::rect)
      .field("color", &T::color)
      .field("fade_after", &T::fade_after)
      .field("fade_time", &T::fade_time)
      .field("anchor", &T::anchor_name)
      .check([](T& w, LoadContext& ctx) { read_anchor(w, ctx); });
}

}  // namespace engine
