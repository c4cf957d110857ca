#pragma once
// A one-shot sound each time its object comes on: on a panel, the panel's chime
// (a bay held, a level complete) without the game asking for it.
#include <string>

#include "platform/core/component.h"

namespace engine {

class SoundCue : public Component {
 public:
  static void describe(TypeBuilder<SoundCue>& t);
  std::string sound = "chime";
  void on_enable() override;
};

}  // namespace engine
