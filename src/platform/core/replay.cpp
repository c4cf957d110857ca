#include "platform/core/replay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'R', 'P', 'L'};
constexpr std::uint8_t kThrottle = 1, kSteer = 2, kBrake = 4;
constexpr float kStep = 1.0f / 50.0f;  // the engine's fixed physics step

#ifndef KERBSIDE_BUILD_ID
#define KERBSIDE_BUILD_ID "dev"
#endif

class Writer {
 public:
  void u8(std::uint8_t v) { out.push_back(v); }
  void u16(std::uint16_t v) { le(v, 2); }
  void u32(std::uint32_t v) { le(v, 4); }
  void u64(std::uint64_t v) { le(v, 8); }
  void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    le(v, 4);
  }
  void varint(std::uint32_t v) {
    while (v >= 0x80) {
      u8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
  }
  void text(const std::string& s) {
    u8(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> out;

 private:
  void le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

// Reads with a bound on every step: a read past the end sets `short_` and gives 0.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool short_read() const { return short_; }
  std::size_t left() const { return b_.size() - at_; }
  std::uint64_t le(int n) {
    if (left() < static_cast<std::size_t>(n)) {
      short_ = true;
      at_ = b_.size();
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t{b_[at_ + i]} << (8 * i);
    at_ += n;
    return v;
  }
  float f32() {
    const auto v = static_cast<std::uint32_t>(le(4));
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  // At most five bytes for 32 bits; false on a longer or wider one.
  bool varint(std::uint32_t* v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 5; ++i) {
      const auto byte = static_cast<std::uint8_t>(le(1));
      if (short_) return false;
      r |= std::uint64_t{byte & 0x7Fu} << (7 * i);
      if (!(byte & 0x80)) {
        if (r > 0xFFFFFFFFu) return false;
        *v = static_cast<std::uint32_t>(r);
        return true;
      }
    }
    return false;
  }
  bool text(std::size_t most, std::string* s) {
    const auto n = static_cast<std::size_t>(le(1));
    if (short_ || n > most) return false;
    if (n > left()) {
      short_ = true;
      return false;
    }
    s->assign(reinterpret_cast<const char*>(b_.data() + at_), n);
    at_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t at_ = 0;
  bool short_ = false;
};

bool printable(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

bool same(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y;
}

std::optional<Replay> refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return std::nullopt;
}

}  // namespace

double Replay::seconds() const {
  return static_cast<double>(steps.size()) * kStep;
}

std::vector<std::uint8_t> encode_replay(const Replay& replay) {
  if (replay.steps.size() > Replay::kMaxSteps || replay.build.size() > Replay::kMaxName ||
      replay.scene.size() > Replay::kMaxName || replay.level < 0 || replay.level > 0xFFFF)
    return {};
  Writer w;
  w.out.insert(w.out.end(), std::begin(kMagic), std::end(kMagic));
  w.u8(Replay::kVersion);
  w.text(replay.build);
  w.text(replay.scene);
  w.u16(static_cast<std::uint16_t>(replay.level));
  w.u64(replay.level_hash);
  w.u8(static_cast<std::uint8_t>(std::clamp(replay.stars, 0, 255)));
  for (float f : replay.end) w.f32(f);
  w.u32(static_cast<std::uint32_t>(replay.steps.size()));
  // Runs of equal steps, bit for bit.
  struct Run {
    VehicleInput in;
    std::uint32_t length;
  };
  std::vector<Run> runs;
  for (const VehicleInput& in : replay.steps) {
    if (!runs.empty()) {
      const VehicleInput& last = runs.back().in;
      if (same(last.throttle, in.throttle) && same(last.steer, in.steer) &&
          last.brake == in.brake) {
        ++runs.back().length;
        continue;
      }
    }
    runs.push_back({in, 1});
  }
  w.varint(static_cast<std::uint32_t>(runs.size()));
  VehicleInput before;
  for (const Run& r : runs) {
    std::uint8_t what = r.in.brake ? kBrake : 0;
    if (!same(r.in.throttle, before.throttle)) what |= kThrottle;
    if (!same(r.in.steer, before.steer)) what |= kSteer;
    w.u8(what);
    w.varint(r.length);
    if (what & kThrottle) w.f32(r.in.throttle);
    if (what & kSteer) w.f32(r.in.steer);
    before = r.in;
  }
  if (w.out.size() > Replay::kMaxBytes) return {};
  return std::move(w.out);
}

std::optional<Replay> decode_replay(std::span<const std::uint8_t> bytes, std::string* why) {
  if (bytes.size() > Replay::kMaxBytes)
    return refuse(why, "the replay is too large (" + std::to_string(bytes.size()) +
                           " bytes; a replay is at most " + std::to_string(Replay::kMaxBytes) +
                           ")");
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0)
    return refuse(why, "this is not a Kerbside replay");
  if (bytes[4] != Replay::kVersion)
    return refuse(why, "the replay is of format " + std::to_string(bytes[4]) +
                           ", this build reads format " + std::to_string(Replay::kVersion));
  Reader r(bytes.subspan(5));
  const std::string truncated = "the replay is cut short";
  Replay out;
  if (!r.text(Replay::kMaxName, &out.build) || !printable(out.build))
    return refuse(why, r.short_read() ? truncated : "the replay's build is not readable");
  if (!r.text(Replay::kMaxName, &out.scene) || !printable(out.scene))
    return refuse(why, r.short_read() ? truncated : "the replay's scene is not readable");
  out.level = static_cast<int>(r.le(2));
  out.level_hash = r.le(8);
  out.stars = static_cast<int>(r.le(1));
  for (float& f : out.end) f = r.f32();
  const auto steps = static_cast<std::uint32_t>(r.le(4));
  if (r.short_read()) return refuse(why, truncated);
  if (out.stars > 3) return refuse(why, "the replay claims more than 3 stars");
  for (float f : out.end)
    if (!std::isfinite(f) || std::abs(f) > 1e6f)
      return refuse(why, "the replay's end position is not a place");
  if (steps > Replay::kMaxSteps)
    return refuse(
        why, "the replay is longer than " + std::to_string(Replay::kMaxSteps / 3000) + " minutes");
  std::uint32_t runs = 0;
  if (!r.varint(&runs))
    return refuse(why, r.short_read() ? truncated : "the replay's runs are not readable");
  if (runs > steps) return refuse(why, "the replay has more runs than steps");
  // Each run takes at least two bytes: a count that does not fit is a lie.
  if (runs > r.left() / 2) return refuse(why, truncated);
  out.steps.reserve(steps);
  VehicleInput in;
  for (std::uint32_t i = 0; i < runs; ++i) {
    const auto what = static_cast<std::uint8_t>(r.le(1));
    std::uint32_t length = 0;
    if (r.short_read() || !r.varint(&length))
      return refuse(why, r.short_read() ? truncated : "a run of the replay is not readable");
    if (what & ~(kThrottle | kSteer | kBrake))
      return refuse(why, "a run of the replay is not readable");
    if (length == 0 || length > steps - out.steps.size())
      return refuse(why, "the replay's runs do not add up to its steps");
    if (what & kThrottle) in.throttle = r.f32();
    if (what & kSteer) in.steer = r.f32();
    in.brake = (what & kBrake) != 0;
    if (r.short_read()) return refuse(why, truncated);
    if (!std::isfinite(in.throttle) || !std::isfinite(in.steer) || std::abs(in.throttle) > 1.0f ||
        std::abs(in.steer) > 1.0f)
      return refuse(why, "the replay asks for more than full throttle or steering");
    out.steps.insert(out.steps.end(), length, in);
  }
  if (out.steps.size() != steps) return refuse(why, "the replay's runs do not add up to its steps");
  if (r.left() != 0) return refuse(why, "the replay has bytes after its end");
  return out;
}

const std::string& build_id() {
  static const std::string id = KERBSIDE_BUILD_ID;
  return id;
}

std::uint64_t content_hash(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}

std::string to_base64url(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
  return out;
}

bool from_base64url(std::string_view text, std::vector<std::uint8_t>* out) {
  out->clear();
  if (text.size() > (Replay::kMaxBytes * 4 + 2) / 3 || text.size() % 4 == 1) return false;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const char* p = std::strchr(kAlphabet, c);
    if (c == '\0' || !p) return false;
    acc = (acc << 6) | static_cast<std::uint32_t>(p - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  return true;
}

}  // namespace engine
