#pragma once
namespace engine {

// One process-wide clock. Delta is real frame time × scale; waits and physics count
// the scaled time, so at scale 0 no wait ends, but updates still run.
class Time {
 public:
  float scale() const { return scale_; }
  void set_scale(float scale) { scale_ = scale < 0.0f ? 0.0f : scale; }
  float delta() const { return delta_; }
  float unscaled_delta() const { return unscaled_delta_; }
  double now() const { return now_; }              // scaled seconds since start
  double real_now() const { return real_now_; }    // real seconds since start
  long frame() const { return frame_; }

  void advance(double real_dt) {
    unscaled_delta_ = static_cast<float>(real_dt);
    delta_ = static_cast<float>(real_dt * scale_);
    now_ += real_dt * scale_;
    real_now_ += real_dt;
    ++frame_;
  }

 private:
  float scale_ = 1.0f;
  float delta_ = 0.0f;
  float unscaled_delta_ = 0.0f;
  double now_ = 0.0;
  double real_now_ = 0.0;
  long frame_ = 0;
};

}  // namespace engine
