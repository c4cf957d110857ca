#pragma once
// A small adaptive binary range coder: each bit is coded with a probability that
// learns from the bits coded with it before, so a bit that is nearly always the same
// costs a small fraction of a bit. The encoder's bytes are exactly the bytes the
// decoder reads: a decoder that runs out has been given too few (cut short), one
// that has bytes left over after the last bit has been given too many.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// The chance that the next bit is 0, in 1/2048ths; it moves 1/16 of the way
// towards each bit coded with it.
class BitChance {
 public:
  static constexpr int kBits = 11;
  static constexpr std::uint32_t kOne = 1u << kBits;
  static constexpr int kAdapt = 4;

  std::uint32_t zero() const { return p_; }
  void saw(int bit) {
    if (bit)
      p_ -= p_ >> kAdapt;
    else
      p_ += (kOne - p_) >> kAdapt;
  }

 private:
  std::uint32_t p_ = kOne / 2;
};

class RangeEncoder {
 public:
  void bit(BitChance& c, int bit) {
    const std::uint32_t bound = (range_ >> BitChance::kBits) * c.zero();
    if (bit) {
      low_ += bound;
      range_ -= bound;
    } else {
      range_ = bound;
    }
    c.saw(bit);
    while (range_ < kTop) {
      range_ <<= 8;
      shift_low();
    }
  }
  // The bytes; the encoder is done with after this.
  std::vector<std::uint8_t> finish() {
    for (int i = 0; i < 5; ++i) shift_low();
    return std::move(out_);
  }

 private:
  static constexpr std::uint32_t kTop = 1u << 24;
  // Passes the top byte of `low_` on, holding back a run of 0xFF bytes until it
  // is known whether a carry will still ripple into them.
  void shift_low() {
    if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      const auto carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t held = cache_;
      do {
        out_.push_back(static_cast<std::uint8_t>(held + carry));
        held = 0xFF;
      } while (--pending_ != 0);
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  std::uint8_t cache_ = 0;
  std::uint64_t pending_ = 1;
  std::vector<std::uint8_t> out_;
};

// Reads with a bound: past the end of its bytes it gives zeros and says short_read().
class RangeDecoder {
 public:
  explicit RangeDecoder(std::span<const std::uint8_t> bytes) : b_(bytes) {
    // An encoder's first byte is always 0; anything else was never written by one.
    bad_ = next() != 0;
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | next();
    bad_ = bad_ || code_ >= range_;
  }
  int bit(BitChance& c) {
    const std::uint32_t bound = (range_ >> BitChance::kBits) * c.zero();
    int bit;
    if (code_ < bound) {
      range_ = bound;
      bit = 0;
    } else {
      code_ -= bound;
      range_ -= bound;
      bit = 1;
    }
    c.saw(bit);
    while (range_ < kTop) {
      range_ <<= 8;
      code_ = (code_ << 8) | next();
    }
    return bit;
  }
  bool short_read() const { return short_; }
  bool not_coded() const { return bad_; }  // the bytes cannot have come from an encoder
  std::size_t left() const { return b_.size() - at_; }

 private:
  static constexpr std::uint32_t kTop = 1u << 24;
  std::uint32_t next() {
    if (at_ >= b_.size()) {
      short_ = true;
      return 0;
    }
    return b_[at_++];
  }

  std::span<const std::uint8_t> b_;
  std::size_t at_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  bool short_ = false;
  bool bad_ = false;
};

}  // namespace engine
