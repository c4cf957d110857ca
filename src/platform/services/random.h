#pragma once
#include <cstdint>
#include <random>

namespace engine {

// Uniform integers from half-open ranges. Seeded, so headless runs repeat exactly.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0) : gen_(seed) {}
  void seed(std::uint64_t seed) { gen_.seed(seed); }
  // A number in [lo, hi); lo when the range is empty.
  int range(int lo, int hi);

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine
