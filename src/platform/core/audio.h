#pragma once
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Process-wide audio settings; the sources are components (AudioSource).
class Audio {
 public:
  virtual ~Audio() = default;
  float master_volume() const { return master_volume_; }
  void set_master_volume(float v) { master_volume_ = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

  // One-shot feedback sounds ("impact", "chime") for the sound backend to play and
  // take; a backend that plays none (headless) keeps only the last few.
  void cue(std::string sound) {
    if (cues_.size() >= kMaxCues) cues_.erase(cues_.begin());
    cues_.push_back(std::move(sound));
  }
  std::vector<std::string> take_cues() { return std::exchange(cues_, {}); }
  const std::vector<std::string>& pending_cues() const { return cues_; }

 private:
  static constexpr std::size_t kMaxCues = 16;
  float master_volume_ = 1.0f;
  std::vector<std::string> cues_;
};

}  // namespace engine
