#include "platform/core/replay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/byte_io.h"
#include "platform/core/range_coder.h"

namespace engine {

namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'R', 'P', 'L'};
constexpr float kStep = 1.0f / 50.0f;  // the engine's fixed physics step

#ifndef KERBSIDE_BUILD_ID
#define KERBSIDE_BUILD_ID "dev"
#endif

using Writer = ByteWriter;
using Reader = ByteReader;

bool printable(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

std::optional<Replay> refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return std::nullopt;
}

// ---- the inputs, coded -------------------------------------------------------------
//
// Each step codes its brake (by the brake of the step before), then throttle and
// steer as grid levels (-kInputGrid … kInputGrid), each as its change from the step
// before: a held input costs a fraction of a bit, and a controller's small
// corrections little more. A change is coded as: is it nought; which way; how many
// binary digits (one by one); those digits under the top one. Every choice has its
// own learning chance, picked by how the channel changed at the two steps before.
// A value off the grid is kept whole.

constexpr int kClasses = 8;    // a change is at most 2 × kInputGrid < 2^8
constexpr int kContexts = 25;  // the last two changes, each as -2 (or less) … 2 (or more)

struct Channel {
  BitChance on_grid[2];  // by whether the last one was
  BitChance zero[kContexts];
  BitChance down[kContexts];
  BitChance more[kContexts][kClasses];
  BitChance digit[kClasses][kClasses];
  int prev = 0;                   // the level at the step before
  int last = 0, before_last = 0;  // the changes at the two steps before
  bool was_on_grid = true;

  int guess() const { return prev; }
  int context() const {
    auto clip = [](int d) { return std::clamp(d, -2, 2) + 2; };
    return clip(last) * 5 + clip(before_last);
  }
  void saw(int level, int diff) {
    prev = level;
    before_last = last;
    last = diff;
  }
};

struct Model {
  BitChance brake[2];
  bool braked = false;
  Channel throttle, steer;
  // FNV-1a of the step count and every step's input: coded after the last step, it
  // tells a drive read whole from one whose bytes or step count were tampered with.
  std::uint32_t check = 2166136261u;
  void count(std::uint32_t steps) {
    for (int i = 0; i < 4; ++i) mix(static_cast<std::uint8_t>(steps >> (8 * i)));
  }
  void count(float throttle, float steer, bool brake) {
    for (float f : {throttle, steer}) {
      std::uint32_t v;
      std::memcpy(&v, &f, 4);
      for (int i = 0; i < 4; ++i) mix(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    mix(brake ? 1 : 0);
  }
  void mix(std::uint8_t b) { check = (check ^ b) * 16777619u; }
};

int floor_log2(int v) {
  int n = 0;
  while (v >>= 1) ++n;
  return n;
}

// The model runs both ways through the same routines: the encoder is told each bit
// and gives it back, the decoder ignores what it is told and gives what it reads.

// 32 bits at even chances: exactly four bytes' worth.
template <class Coder>
std::uint32_t code_bits(Coder& c, std::uint32_t bits) {
  std::uint32_t v = 0;
  for (int i = 31; i >= 0; --i) {
    BitChance even;
    v |= static_cast<std::uint32_t>(c.bit(even, (bits >> i) & 1u)) << i;
  }
  return v;
}

template <class Coder>
int code_difference(Coder& c, Channel& ch, int diff) {
  const int at = ch.context();
  if (!c.bit(ch.zero[at], diff != 0)) return 0;
  const bool down = c.bit(ch.down[at], diff < 0);
  const int size = std::abs(diff);
  const int want = size > 0 ? floor_log2(size) : 0;
  int n = 0;
  // The first digits' count by the context; beyond, a large change is rare enough.
  while (n < kClasses - 1 && c.bit(ch.more[n < 2 ? at : 0][n], n < want)) ++n;
  int v = 1;
  for (int i = n - 1; i >= 0; --i) v = (v << 1) | c.bit(ch.digit[n][i], (size >> i) & 1);
  return down ? -v : v;
}

std::uint32_t bits_of(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

// One channel's value at one step. A value off the grid (an input that reached the
// vehicle some other way) is kept whole, as its 32 bits: a replay holds exactly
// what the vehicle got, whatever that was. `value` is only read when encoding.
template <class Coder>
float code_value(Coder& c, Channel& ch, float value, bool* sane) {
  const int near = grid_level(value);
  const bool exact = bits_of(grid_value(near)) == bits_of(value);
  const bool on = c.bit(ch.on_grid[ch.was_on_grid ? 1 : 0], exact) != 0;
  ch.was_on_grid = on;
  if (!on) {
    const std::uint32_t v = code_bits(c, bits_of(value));
    float f;
    std::memcpy(&f, &v, 4);
    *sane = std::isfinite(f) && std::abs(f) <= 1.0f;
    if (*sane) ch.saw(grid_level(f), grid_level(f) - ch.guess());
    return f;
  }
  const int diff = code_difference(c, ch, near - ch.guess());
  const int level = ch.guess() + diff;
  *sane = level >= -kInputGrid && level <= kInputGrid;
  if (!*sane) return 0.0f;
  ch.saw(level, diff);
  return grid_value(level);
}

struct Encoding {
  RangeEncoder rc;
  int bit(BitChance& chance, bool b) {
    rc.bit(chance, b ? 1 : 0);
    return b ? 1 : 0;
  }
};

struct Decoding {
  explicit Decoding(std::span<const std::uint8_t> bytes) : rc(bytes) {}
  RangeDecoder rc;
  int bit(BitChance& chance, bool) { return rc.bit(chance); }
};

// What an encoder keeps of a value: as it is when a replay can hold it, else what a
// vehicle makes of it (within full either way; nothing for what is not a number).
float kept(float v) {
  if (std::isfinite(v) && std::abs(v) <= 1.0f) return v;
  return grid_value(grid_level(v));
}

}  // namespace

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
  Model m;
  m.count(static_cast<std::uint32_t>(replay.steps.size()));
  Encoding e;
  for (const VehicleInput& in : replay.steps) {
    m.braked = e.bit(m.brake[m.braked ? 1 : 0], in.brake) != 0;
    bool sane = true;
    const float throttle = code_value(e, m.throttle, kept(in.throttle), &sane);
    const float steer = code_value(e, m.steer, kept(in.steer), &sane);
    m.count(throttle, steer, m.braked);
  }
  code_bits(e, m.check);
  const std::vector<std::uint8_t> inputs = e.rc.finish();
  w.out.insert(w.out.end(), inputs.begin(), inputs.end());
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
  // The coded inputs are at least the coder's five bytes.
  if (r.left() < 5) return refuse(why, truncated);
  Decoding d(bytes.subspan(bytes.size() - r.left()));
  if (d.rc.not_coded()) return refuse(why, "the replay's inputs are not readable");
  out.steps.reserve(steps);
  Model m;
  m.count(steps);
  for (std::uint32_t i = 0; i < steps; ++i) {
    VehicleInput in;
    in.brake = m.braked = d.bit(m.brake[m.braked ? 1 : 0], false) != 0;
    for (Channel* ch : {&m.throttle, &m.steer}) {
      bool sane = true;
      const float v = code_value(d, *ch, 0.0f, &sane);
      if (d.rc.short_read()) return refuse(why, truncated);
      if (!sane) return refuse(why, "the replay asks for more than full throttle or steering");
      (ch == &m.throttle ? in.throttle : in.steer) = v;
    }
    m.count(in.throttle, in.steer, m.braked);
    out.steps.push_back(in);
  }
  const std::uint32_t check = code_bits(d, 0);
  if (d.rc.short_read()) return refuse(why, truncated);
  if (check != m.check)
    return refuse(why, "the replay's inputs do not add up to its steps (its bytes are damaged)");
  if (d.rc.left() != 0) return refuse(why, "the replay has bytes after its end");
  return out;
}

double Replay::seconds() const {
  return static_cast<double>(steps.size()) * kStep;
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
