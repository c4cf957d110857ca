/*
 * Scores a finished level from one to three stars and keeps the best result per level in the
 * settings. earned and explain share within_par, so the line on the end panel agrees with the
 * stars given.
 */
#include "state/stars.h"

#include <algorithm>
#include <cmath>

#include "state/keys.h"

namespace kerbside::stars {

std::string key(int level) {
  return "stars" + std::to_string(level);
}

namespace {
bool within_par(const Finish& f) {
  return f.par > 0 && f.seconds <= f.par;
}
}  // namespace

int earned(const Finish& f) {
  return 1 + (f.hazards_touched == 0 ? 1 : 0) + (within_par(f) ? 1 : 0);
}

int record(engine::Settings& settings, int level, int stars) {
  const std::string k = key(level);
  const int best = settings.has(k) ? settings.get(k) : 0;
  if (stars > best) settings.set(k, std::min(stars, kMost));
  return std::max(best, std::min(stars, kMost));
}

int total(const engine::Settings& settings) {
  int sum = 0;
  // The clamp keeps a stored value outside 0 to 3 from distorting the sum.
  for (int n = keys::kFirstLevel; n <= keys::kLastLevel; ++n)
    sum += std::clamp(settings.get(key(n)), 0, kMost);
  return sum;
}

std::string explain(const Finish& f) {
  // Tenths are rounded up so a narrow miss never reads as the par itself: 30.01 s against a par of
  // 30 shows as 30.1 s.
  const long secs = std::lround(std::ceil(f.seconds * 10.0));
  std::string time = std::to_string(secs / 10) + "." + std::to_string(secs % 10) + " s";
  std::string line = f.hazards_touched == 0 ? "No hazard touched" : "Hazard touched";
  if (f.par > 0)
    line += ", " + time + (within_par(f) ? " within par " : " over par ") +
            std::to_string(std::lround(f.par)) + " s";
  else
    line += ", " + time;
  return line;
}

}  // namespace kerbside::stars
