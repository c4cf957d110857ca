#pragma once
// Little-endian bytes for the game's small binary records (replays, ghost tracks):
// a writer that appends, and a reader that bounds every step, so a record cut short
// or lying about its lengths reads as short, never past its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace engine {

class ByteWriter {
 public:
  void u8(std::uint8_t v) { out.push_back(v); }
  void u16(std::uint16_t v) { le(v, 2); }
  void u32(std::uint32_t v) { le(v, 4); }
  void u64(std::uint64_t v) { le(v, 8); }
  void le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    le(v, 4);
  }
  // Seven bits a byte, low first; the top bit says more follow.
  void varint(std::uint32_t v) {
    while (v >= 0x80) {
      u8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
  }
  // A length byte, then the bytes (at most 255: names are checked before).
  void text(const std::string& s) {
    u8(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> out;
};

// Every read is bounded: one past the end sets short_read() and gives 0.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> b) : b_(b) {}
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
    at_ += static_cast<std::size_t>(n);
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
  // False on a length over `most`, or past the end (which reads as short).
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

}  // namespace engine
