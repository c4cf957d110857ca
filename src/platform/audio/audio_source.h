#pragma once
#include <string>

#include "platform/core/component.h"

namespace engine {

// A sound in the scene: music tracks and effects (engine, impacts) alike.
class AudioSource : public Component {
 public:
  enum class State { stopped, playing, paused };
  static void describe(TypeBuilder<AudioSource>& t);

  void play();  // from a pause: continues; otherwise from the start
  void pause();
  void stop();
  State state() const { return state_; }
  bool playing() const { return state_ == State::playing; }
  bool is_music() const { return channel == "music"; }
  double position() const { return position_; }  // seconds into the clip

  std::string clip;               // a procedural clip name
  std::string channel = "music";  // "music" or "effects"
  float volume = 1.0f;
  bool loop = true;
  bool play_on_awake = false;  // starts whenever the source becomes active

  void on_enable() override;
  void update(float dt) override;
  void on_disable() override;

 private:
  State state_ = State::stopped;
  double position_ = 0.0;
};

}  // namespace engine
