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
    in.throttle = i < 100 ? 1.0f : engine::grid_value(static_cast<int>(std::sin(i * 0.1f) * 50));
    // Off the grid now and then (kept whole, as it came).
    in.steer = i % 50 < 25 ? 0.0f : i % 7 == 0 ? std::sin(static_cast<float>(i)) * 0.3f : -0.3f;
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
  // Beyond full comes back as what a vehicle makes of it.
  engine::Replay wild = r;
  wild.steps.assign(3, engine::VehicleInput{2.0f, -std::numeric_limits<float>::infinity(), false});
  const auto wild_back = engine::decode_replay(engine::encode_replay(wild), &why);
  ASSERT_TRUE(wild_back) << why;
  EXPECT_EQ(wild_back->steps[2].throttle, 1.0f);
  EXPECT_EQ(wild_back->steps[2].steer, -1.0f);
}

// What the vehicle gets: hundredths, so a replay's byte a channel is all it got.
TEST(Replay, InputsComeOnTheGridOfHundredths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float asked, got;
  } cases[] = {{0.35f, 0.35f},  {0.1f, 0.1f},   {-0.004f, 0.0f}, {0.006f, 0.01f},
               {0.123f, 0.12f}, {2.0f, 1.0f},   {-7.0f, -1.0f},  {nan, 0.0f},
               {-1.0f, -1.0f},  {0.995f, 1.0f}, {-0.5f, -0.5f}};
  for (const auto& c : cases) {
    const engine::VehicleInput in = engine::on_grid({c.asked, c.asked, true});
    EXPECT_EQ(std::memcmp(&in.throttle, &c.got, 4), 0) << c.asked << " gave " << in.throttle;
    EXPECT_EQ(std::memcmp(&in.steer, &c.got, 4), 0) << c.asked;
    EXPECT_TRUE(in.brake);
  }
  // On the grid twice is on the grid once, bit for bit, at every level.
  for (int level = -engine::kInputGrid; level <= engine::kInputGrid; ++level) {
    const float v = engine::grid_value(level);
    EXPECT_EQ(engine::grid_level(v), level);
    const engine::VehicleInput again = engine::on_grid(engine::on_grid({v, -v, false}));
    EXPECT_EQ(std::memcmp(&again.throttle, &v, 4), 0) << level;
  }
}

// A minute of 50 Hz steps: what it costs to keep depends on how the input moves.
TEST(Replay, AMinuteCostsLittleForTheInputsADriveHas) {
  auto bytes_for = [](auto input_at) {
    engine::Replay r;
    r.build = "b";
    r.scene = "s";
    for (int i = 0; i < 3000; ++i) r.steps.push_back(engine::on_grid(input_at(i)));
    const auto bytes = engine::encode_replay(r);
    std::string why;
    const auto back = engine::decode_replay(bytes, &why);
    EXPECT_TRUE(back && back->steps.size() == r.steps.size()) << why;
    for (std::size_t i = 0; back && i < r.steps.size(); ++i)
      if (std::memcmp(&back->steps[i], &r.steps[i], sizeof(float) * 2) != 0 ||
          back->steps[i].brake != r.steps[i].brake) {
        ADD_FAILURE() << "step " << i << " came back otherwise";
        break;
      }
    return bytes.size();
  };
  using In = engine::VehicleInput;
  // Held still, held at full throttle: the header, the coder and nearly nothing.
  EXPECT_LT(bytes_for([](int) { return In{}; }), 80u);
  EXPECT_LT(bytes_for([](int) { return In{1.0f, -0.25f, false}; }), 80u);
  // Keys: the pedal ramps over a second and lets go over 0.2 s, steer on and off,
  // the brake now and then.
  EXPECT_LT(bytes_for([](int i) {
              const int t = i % 150;
              const float throttle =
                  t < 100 ? std::min(1.0f, t / 50.0f) : std::max(0.0f, 1.0f - (t - 100) / 10.0f);
              return In{throttle, (i / 40) % 3 == 0 ? 1.0f : 0.0f, t > 140};
            }),
            600u);
  // A controller's corrections: a slow sway with a hundredth of jitter either way
  // at every step, the worst a steady drive gives.
  std::uint32_t seed = 1;
  EXPECT_LT(
      bytes_for([&](int i) {
        seed = seed * 1664525u + 1013904223u;
        const float jitter = static_cast<float>(static_cast<int>(seed >> 30) - 1) * 0.01f;
        return In{0.5f + 0.3f * std::sin(i * 0.01f) + jitter, std::sin(i * 0.03f) * 0.6f, false};
      }),
      2048u);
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
      {"cut in the inputs", cut(good.size() - 1), "cut short"},
      {"cut to the header", cut(header + 4), "cut short"},
      {"a build longer than its bytes", with(5, 200), "build is not readable"},
      {"an unprintable scene", with(5 + 1 + 7 + 1, 0x01), "scene is not readable"},
      {"four stars", with(header - 13, 4), "more than 3 stars"},
      {"an end that is no place", end_nan, "end position"},
      {"more steps than were coded", steps(301), "do not add up"},
      {"fewer steps than were coded", steps(299), "do not add up"},
      {"hours of steps", steps(0xFFFFFFF0u), "longer than 20 minutes"},
      {"bytes after the end", plus({0}), "bytes after its end"},
      {"too large", std::vector<std::uint8_t>(engine::Replay::kMaxBytes + 1, 'K'), "too large"},
  };
  for (const auto& c : cases)
    EXPECT_NE(why_refused(c.bytes).find(c.reason), std::string::npos)
        << c.what << ": " << why_refused(c.bytes);
}

TEST(Replay, RefusesHostileInputs) {
  // A hand-made replay of 10 steps whose coded inputs are each wrong.
  engine::Replay r;
  r.build = "b";
  r.scene = "s";
  r.steps.assign(10, engine::VehicleInput{});
  const auto good = engine::encode_replay(r);
  const std::size_t header = 5 + 2 + 2 + 2 + 8 + 1 + 12 + 4;  // up to the coded inputs
  ASSERT_GT(good.size(), header + 5);
  auto make = [&](std::vector<std::uint8_t> inputs) {
    auto b = std::vector<std::uint8_t>(good.begin(), good.begin() + header);
    b.insert(b.end(), inputs.begin(), inputs.end());
    return b;
  };
  EXPECT_EQ(why_refused(make({good.begin() + header, good.end()})), "accepted");
  auto flipped = good;
  flipped[good.size() - 3] ^= 0x01;  // in the check after the last step
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"no inputs at all", make({}), "cut short"},
      {"less than the coder's first bytes", make({0, 0, 0}), "cut short"},
      {"not from a coder", make({7, 0, 0, 0, 0, 0, 0, 0, 0}), "inputs are not readable"},
      {"a coder's start past its range", make({0, 0xFF, 0xFF, 0xFF, 0xFF}), "not readable"},
      // Every bit a one: the first difference is the largest there is.
      {"more than full throttle",
       make({0, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "full throttle"},
      {"a bit changed in the inputs", flipped, "damaged"},
      {"all noughts, then nothing", make(std::vector<std::uint8_t>(5, 0)), "cut short"},
  };
  for (const auto& c : cases)
    EXPECT_NE(why_refused(c.bytes).find(c.reason), std::string::npos)
        << c.what << ": " << why_refused(c.bytes);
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
