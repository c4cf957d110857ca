// The replay bytes: a drive comes back bit for bit, and bytes that are not a whole,
// sane replay are refused with their reason.
#include "platform/core/replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

engine::Replay sample() {
  engine::Replay r;
  r.build = "abc gcc";
  r.scene = "GamePlayParking";
  r.level = 7;
  r.level_hash = 0x1234567890abcdefull;
  r.stars = 3;
  r.end[0] = 1.5f;
  r.end[1] = -0.25f;
  r.end[2] = 40.0f;
  for (int i = 0; i < 300; ++i) {
    engine::VehicleInput in;
    in.throttle = i < 100 ? 1.0f : std::sin(static_cast<float>(i)) * 0.5f;
    in.steer = i % 50 < 25 ? 0.0f : -0.3f;
    in.brake = i > 280;
    r.steps.push_back(in);
  }
  return r;
}

std::string why_refused(const std::vector<std::uint8_t>& bytes) {
  std::string why;
  const auto r = engine::decode_replay(bytes, &why);
  return r ? std::string("accepted") : why;
}

TEST(Replay, ComesBackBitForBit) {
  const engine::Replay r = sample();
  const auto bytes = engine::encode_replay(r);
  ASSERT_FALSE(bytes.empty());
  std::string why;
  const auto back = engine::decode_replay(bytes, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->build, r.build);
  EXPECT_EQ(back->scene, r.scene);
  EXPECT_EQ(back->level, 7);
  EXPECT_EQ(back->level_hash, r.level_hash);
  EXPECT_EQ(back->stars, 3);
  EXPECT_EQ(std::memcmp(back->end, r.end, sizeof r.end), 0);
  ASSERT_EQ(back->steps.size(), r.steps.size());
  for (std::size_t i = 0; i < r.steps.size(); ++i) {
    EXPECT_EQ(std::memcmp(&back->steps[i].throttle, &r.steps[i].throttle, 4), 0) << i;
    EXPECT_EQ(std::memcmp(&back->steps[i].steer, &r.steps[i].steer, 4), 0) << i;
    EXPECT_EQ(back->steps[i].brake, r.steps[i].brake) << i;
  }
  // Runs of the same input cost a few bytes, not a few per step.
  engine::Replay still = r;
  still.steps.assign(3000, engine::VehicleInput{1.0f, 0.0f, false});
  EXPECT_LT(engine::encode_replay(still).size(), 80u);  // the header and one run
}

TEST(Replay, TooLongIsNotKept) {
  engine::Replay r = sample();
  r.steps.assign(engine::Replay::kMaxSteps + 1, engine::VehicleInput{});
  EXPECT_TRUE(engine::encode_replay(r).empty());
}

TEST(Replay, RefusesWhatIsNotAWholeReplay) {
  const auto good = engine::encode_replay(sample());
  const std::size_t header = 5 + 1 + 7 + 1 + 15 + 2 + 8 + 1 + 12;  // up to the step count
  auto with = [&](std::size_t at, std::uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + n);
  };
  auto steps = [&](std::uint32_t n) {
    auto b = good;
    for (int i = 0; i < 4; ++i) b[header + i] = static_cast<std::uint8_t>(n >> (8 * i));
    return b;
  };
  auto plus = [&](std::vector<std::uint8_t> tail) {
    auto b = good;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  float nan = std::numeric_limits<float>::quiet_NaN();
  std::uint8_t nan_bytes[4];
  std::memcpy(nan_bytes, &nan, 4);
  auto end_nan = good;
  std::memcpy(&end_nan[header - 12], nan_bytes, 4);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"nothing", {}, "not a Kerbside replay"},
      {"another magic", with(0, 'X'), "not a Kerbside replay"},
      {"another format", with(4, 9), "of format 9"},
      {"cut in the header", cut(20), "cut short"},
      {"cut in the runs", cut(good.size() - 1), "cut short"},
      {"a build longer than its bytes", with(5, 200), "build is not readable"},
      {"an unprintable scene", with(5 + 1 + 7 + 1, 0x01), "scene is not readable"},
      {"four stars", with(header - 13, 4), "more than 3 stars"},
      {"an end that is no place", end_nan, "end position"},
      {"more steps than the runs give", steps(301), "do not add up"},
      {"fewer steps than the runs give", steps(299), "do not add up"},
      {"hours of steps", steps(0xFFFFFFF0u), "longer than 20 minutes"},
      {"bytes after the end", plus({0}), "bytes after its end"},
      {"too large", std::vector<std::uint8_t>(engine::Replay::kMaxBytes + 1, 'K'), "too large"},
  };
  for (const auto& c : cases)
    EXPECT_NE(why_refused(c.bytes).find(c.reason), std::string::npos)
        << c.what << ": " << why_refused(c.bytes);
}

TEST(Replay, RefusesHostileRuns) {
  // A hand-made replay of 10 steps with one run whose parts are each wrong.
  auto make = [](std::vector<std::uint8_t> runs) {
    engine::Replay r;
    r.build = "b";
    r.scene = "s";
    r.steps.assign(10, engine::VehicleInput{});
    auto b = engine::encode_replay(r);
    // Replace the runs (the last 3 bytes: count 1, no change, length 10).
    b.resize(b.size() - 3);
    b.insert(b.end(), runs.begin(), runs.end());
    return b;
  };
  EXPECT_EQ(why_refused(make({1, 0, 10})), "accepted");
  const std::uint8_t big[4] = {0x00, 0x00, 0x00, 0x40};  // 2.0f
  const struct {
    const char* what;
    std::vector<std::uint8_t> runs;
    const char* reason;
  } cases[] = {
      {"more runs than steps", {11, 0, 1}, "more runs than steps"},
      {"a count the bytes cannot hold", {9, 0, 1}, "cut short"},
      {"a run of no steps", {1, 0, 0}, "do not add up"},
      {"a run past the steps", {1, 0, 11}, "do not add up"},
      {"an unknown change", {1, 8, 10}, "not readable"},
      {"a length of six bytes", {1, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "not readable"},
      {"more than full throttle", {1, 1, 10, big[0], big[1], big[2], big[3]}, "full throttle"},
      {"a throttle cut short", {1, 1, 10, 0}, "cut short"},
  };
  for (const auto& c : cases)
    EXPECT_NE(why_refused(make(c.runs)).find(c.reason), std::string::npos)
        << c.what << ": " << why_refused(make(c.runs));
}

TEST(Replay, Base64urlRoundTripAndRefusal) {
  const auto bytes = engine::encode_replay(sample());
  const std::string text = engine::to_base64url(bytes);
  EXPECT_EQ(
      text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(engine::from_base64url(text, &back));
  EXPECT_EQ(back, bytes);
  EXPECT_FALSE(engine::from_base64url("ab+c", &back));
  EXPECT_FALSE(engine::from_base64url("abcde", &back));
  EXPECT_FALSE(engine::from_base64url(std::string("ab\0c", 4), &back));
}

}  // namespace
