#include "platform/audio/audio_source.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace engine {

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("channel", &AudioSource::channel)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("play_on_awake", &AudioSource::play_on_awake)
      .check([](AudioSource& a, LoadContext& ctx) {
        if (a.channel != "music" && a.channel != "effects")
          ctx.fail("channel \"" + a.channel + "\" is not music or effects");
      });
}
KERB_COMPONENT(AudioSource)

void AudioSource::on_enable() {
  if (play_on_awake) play();
}

void AudioSource::play() {
  if (!active_and_enabled()) return;  // a switched-off source cannot sound
  if (state_ != State::paused) position_ = 0.0;
  state_ = State::playing;
}

void AudioSource::pause() {
  if (state_ == State::playing) state_ = State::paused;
}

void AudioSource::stop() {
  state_ = State::stopped;
  position_ = 0.0;
}

// The clock of the sound itself runs in real time (music does not slow with the game).
void AudioSource::update(float) {
  if (state_ == State::playing) position_ += engine().time().unscaled_delta();
}

// An inactive source is silent; it starts over when played again.
void AudioSource::on_disable() {
  stop();
}

}  // namespace engine
