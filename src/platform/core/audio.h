#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Process-wide audio settings; the sources are components (AudioSource).
class Audio {
 public:
  virtual ~Audio() = default;
  float master_volume() const { return master_volume_; }
  void set_master_volume(float v) { master_volume_ = clamp01(v); }
  // The player's own levels, under the master volume: the music, and every other
  // sound (engines, tyres, hits, stings).
  float music_volume() const { return music_volume_; }
  void set_music_volume(float v) { music_volume_ = clamp01(v); }
  float effects_volume() const { return effects_volume_; }
  void set_effects_volume(float v) { effects_volume_ = clamp01(v); }

  // One-shot feedback sounds ("impact", "chime", "load-lost", "win", "fail") for the
  // sound backend to play and take; a backend that plays none (headless) keeps only
  // the last few.
  void cue(std::string sound) {
    ++cued_[sound];
    if (cues_.size() >= kMaxCues) cues_.erase(cues_.begin());
    cues_.push_back(std::move(sound));
  }
  // How often a cue was asked for since the start (tests read it).
  int cued(const std::string& sound) const {
    auto it = cued_.find(sound);
    return it == cued_.end() ? 0 : it->second;
  }
  std::vector<std::string> take_cues() { return std::exchange(cues_, {}); }
  const std::vector<std::string>& pending_cues() const { return cues_; }

 private:
  static float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
  static constexpr std::size_t kMaxCues = 16;
  float master_volume_ = 1.0f;
  float music_volume_ = 1.0f;
  float effects_volume_ = 1.0f;
  std::vector<std::string> cues_;
  std::map<std::string, int> cued_;
};

}  // namespace engine
