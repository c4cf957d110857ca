/*
 * Hands the named sound to the engine's audio as a cue each time the component is enabled.
 */
#include "platform/audio/sound_cue.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace engine {

void SoundCue::describe(TypeBuilder<SoundCue>& t) {
  t.field("sound", &SoundCue::sound);
}
KERB_COMPONENT(SoundCue)

void SoundCue::on_enable() {
  engine().audio().cue(sound);
}

}  // namespace engine
