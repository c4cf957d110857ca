#pragma once
namespace engine {

// Process-wide audio settings; the sources are components (AudioSource).
class Audio {
 public:
  virtual ~Audio() = default;
  float master_volume() const { return master_volume_; }
  void set_master_volume(float v) { master_volume_ = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

 private:
  float master_volume_ = 1.0f;
};

}  // namespace engine
