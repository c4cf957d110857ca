/*
 * Works out a finish's stars, keeps each level's best in the records and words the result.
 * earned() and explain() share within_par(), so the line shown agrees with the stars given.
 */
#include "state/stars.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "state/keys.h"

namespace kerbside::stars {

std::string name(int level) {
  return std::to_string(level);
}

std::string old_key(int level) {
  return "stars" + std::to_string(level);
}

namespace {

// Every level's old key, and "stars0" that a finish outside a mode's levels once wrote.
std::vector<engine::Adoption> old_keys() {
  std::vector<engine::Adoption> keys;
  for (int n = 0; n <= keys::kLastLevel; ++n) keys.push_back({old_key(n), kRecords, name(n)});
  return keys;
}
// The initializer is the point: it registers the old keys during static start-up, and the value
// itself is not read.
[[maybe_unused]] const bool adopted = engine::register_adoption(kRecords, old_keys());

// Finishing exactly on par counts.
bool within_par(const Finish& f) {
  return f.par > 0 && f.seconds <= f.par;
}
}  // namespace

int earned(const Finish& f) {
  return 1 + (f.hazards_touched == 0 ? 1 : 0) + (within_par(f) ? 1 : 0);
}

int record(engine::Records& records, int level, int stars) {
  const std::string n = name(level);
  const int best = records.integer_or(kRecords, n, 0);
  // Capped on writing: 5 over a best of 2 stores 3. An equal or lower result writes nothing.
  if (stars > best) records.set_integer(kRecords, n, std::min(stars, kMost));
  return std::max(best, std::min(stars, kMost));
}

int total(const engine::Records& records) {
  int sum = 0;
  for (int n = keys::kFirstLevel; n <= keys::kLastLevel; ++n)
    sum += std::clamp(records.integer_or(kRecords, name(n), 0), 0, kMost);
  return sum;
}

std::string explain(const Finish& f) {
  // Rounded up to tenths, so a narrow miss does not read as par: 30.01 s against 30 shows "30.1 s
  // over par 30 s".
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
