// The ghost's track: poses come back within a centimetre and a small turn, a track
// too long for the store is thinned to fit (keeping its finish), poses between
// samples are interpolated, and bytes that are not a whole, sane track are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "state/ghosts.h"

namespace {

using kerbside::ghosts::Track;

// Builds tracks of a known shape, sends them through encode and decode, and compares what comes
// back or the reason for refusal. The path is a smooth curve sampled at uneven steps (1, 5, 10,
// 16, ...), so gaps of 4, 5 and 6 all have to survive. The second part is filled even when parts
// is 1, and the round trip then compares only the first. The lengths of the build and scene names
// set here also fix the byte offsets that the test of bad bytes uses, so changing either name
// moves them.
Track track(int samples, int parts = 2) {
  Track t;
  t.build = "abc gcc";
  t.scene = "CargoGamePlay";
  t.level = 44;
  t.level_hash = 0x1234567890abcdefull;
  t.seconds = 61.5f;
  t.parts = parts;
  for (int i = 0; i < samples; ++i) {
    kerbside::ghosts::Sample s;
    s.step = static_cast<std::uint32_t>(i * 5 + (i % 3 == 0 ? 1 : 0));
    const float a = static_cast<float>(i) * 0.01f;
    s.part[0].position = {120.0f * std::sin(a), 0.6f + 0.01f * (i % 7),
                          -300.0f + 0.05f * static_cast<float>(i)};
    s.part[0].rotation = glm::angleAxis(a * 3.0f, glm::normalize(glm::vec3(0.05f, 1.0f, 0.02f)));
    s.part[1].position = s.part[0].position - glm::vec3(0.0f, 0.0f, 6.0f);
    s.part[1].rotation = glm::angleAxis(a * 2.0f, glm::vec3(0, 1, 0));
    t.samples.push_back(s);
  }
  return t;
}

float turn_between(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

TEST(GhostTrack, ComesBackWithinACentimetre) {
  for (int parts : {1, 2}) {
    const Track t = track(600, parts);
    const std::vector<std::uint8_t> bytes = kerbside::ghosts::encode(t);
    ASSERT_FALSE(bytes.empty());
    std::string why;
    const auto back = kerbside::ghosts::decode(bytes, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->build, t.build);
    EXPECT_EQ(back->scene, t.scene);
    EXPECT_EQ(back->level, 44);
    EXPECT_EQ(back->level_hash, t.level_hash);
    EXPECT_EQ(back->seconds, 61.5f);
    EXPECT_EQ(back->parts, parts);
    ASSERT_EQ(back->samples.size(), t.samples.size());
    for (std::size_t i = 0; i < t.samples.size(); ++i) {
      // Steps must match exactly, while positions and rotations are allowed a small rounding
      // error.
      EXPECT_EQ(back->samples[i].step, t.samples[i].step);
      for (int p = 0; p < parts; ++p) {
        EXPECT_LE(glm::length(back->samples[i].part[p].position - t.samples[i].part[p].position),
                  0.01f)
            << i;
        EXPECT_LE(turn_between(back->samples[i].part[p].rotation, t.samples[i].part[p].rotation),
                  0.1f)
            << i;
      }
    }
    // The changes from sample to sample are small: a few bytes a part.
    EXPECT_LT(bytes.size(), 600u * (1 + 14u * parts)) << parts;
  }
}

// The 12000 samples get evenly spaced steps from 0 to 59995, replacing the helper's uneven ones,
// whose first step is 1 and would fail the check for 0. More than 1500 samples must remain, so
// dropping nearly everything to fit does not pass.
TEST(GhostTrack, ATrackTooLongIsThinnedToFitKeepingItsFinish) {
  // 20 minutes with a trailer, sampled every step: far over the store's largest blob.
  Track t = track(60000 / 5);
  for (std::size_t i = 0; i < t.samples.size(); ++i)
    t.samples[i].step = static_cast<std::uint32_t>(i * 5);
  const std::vector<std::uint8_t> full = kerbside::ghosts::encode(t);
  ASSERT_FALSE(full.empty());
  EXPECT_LE(full.size(), Track::kMaxBytes);
  std::string why;
  const auto back = kerbside::ghosts::decode(full, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_LT(back->samples.size(), t.samples.size());
  EXPECT_GT(back->samples.size(), t.samples.size() / 8);
  EXPECT_EQ(back->samples.front().step, 0u);
  EXPECT_EQ(back->samples.back().step, t.samples.back().step);
  EXPECT_LE(glm::length(back->samples.back().part[0].position - t.samples.back().part[0].position),
            0.01f);
}

// Step 12.5 lies a quarter of the way from 10 to 20, so x is 2.5, z is 1 and the 90 degree turn
// has reached 22.5. An empty track must still answer, with a pose at the origin.
TEST(GhostTrack, PosesBetweenSamplesAreInterpolated) {
  Track t = track(0, 1);
  kerbside::ghosts::Sample a, b;
  a.step = 10;
  a.part[0].position = {0, 0, 0};
  b.step = 20;
  b.part[0].position = {10, 0, 4};
  b.part[0].rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  t.samples = {a, b};
  EXPECT_EQ(t.at(0.0).part[0].position, a.part[0].position);    // before the first: the first
  EXPECT_EQ(t.at(500.0).part[0].position, b.part[0].position);  // after the last: the last
  const auto mid = t.at(12.5).part[0];
  EXPECT_NEAR(mid.position.x, 2.5f, 1e-5f);
  EXPECT_NEAR(mid.position.z, 1.0f, 1e-5f);
  EXPECT_NEAR(turn_between(mid.rotation, glm::quat(1, 0, 0, 0)), 22.5f, 0.01f);
  EXPECT_TRUE(Track{}.at(3.0).part[0].position == glm::vec3(0.0f));
}

std::string why_refused(const std::vector<std::uint8_t>& bytes) {
  std::string why;
  return kerbside::ghosts::decode(bytes, &why) ? std::string("accepted") : why;
}

TEST(GhostTrack, BadBytesAreRefusedWithTheirReason) {
  // With 20 samples the count fits in the single byte at 42, which the cases below overwrite.
  const std::vector<std::uint8_t> good = kerbside::ghosts::encode(track(20, 1));
  ASSERT_EQ(why_refused(good), "accepted");
  // Header: magic 0-3, version 4, build 5 (len 7) 6-12, scene 13 (len 13) 14-26,
  // level 27-28, hash 29-36, seconds 37-40, parts 41, count 42, samples from 43.
  const auto with = [&](std::size_t at, std::uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  // Drops the last n bytes. Passing good.size() - 30 therefore keeps bytes 0 to 29, which end just
  // inside the level hash.
  const auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.end() - static_cast<std::ptrdiff_t>(n));
  };
  auto trailing = good;
  trailing.push_back(0);
  auto nan_time = good;
  // These four bytes, lowest first, are 0x7FC00000, a quiet NaN as a 32-bit float.
  nan_time[37] = 0x00, nan_time[38] = 0x00, nan_time[39] = 0xC0, nan_time[40] = 0x7F;
  auto far_away = good;  // the first sample's x: 5 bytes of 0xFF… (over 10 km)
  // The helper's first x is 120 * sin(0) = 0, stored in one byte after the step's, so one byte is
  // taken out and four go in.
  far_away.erase(far_away.begin() + 44);
  far_away.insert(far_away.begin() + 44, {0xFE, 0xFF, 0xFF, 0x7F});
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"empty", {}, "not a ghost's track"},
      {"another magic", with(0, 'X'), "not a ghost's track"},
      {"another version", with(4, 2), "another version"},
      {"a name past the end", with(13, 200), "bad name"},
      {"an unprintable name", with(14, 1), "bad name"},
      {"no parts", with(41, 0), "bad number of parts"},
      {"three parts", with(41, 3), "bad number of parts"},
      {"no samples", with(42, 0), "bad number of samples"},
      {"more samples than bytes", with(42, 120), "bad number of samples"},
      {"a bad time", nan_time, "bad time"},
      {"cut in the header", cut(good.size() - 30), "cut short"},
      {"cut in the samples", cut(3), "cut short"},
      {"a byte after its end", trailing, "bytes after its end"},
      {"a position past 10 km", far_away, "leaves the level"},
      {"too large", std::vector<std::uint8_t>(Track::kMaxBytes + 1, 0), "too large"},
  };
  // The reason is matched as part of the message, and it must be the intended one: a count of 120
  // over the bytes of 20 samples has to fail as a bad count, not as "cut short".
  for (const auto& c : cases)
    EXPECT_NE(why_refused(c.bytes).find(c.why), std::string::npos)
        << c.name << ": " << why_refused(c.bytes);
}

TEST(GhostTrack, NothingToKeepGivesNoBytes) {
  EXPECT_TRUE(kerbside::ghosts::encode(track(0)).empty());
  // Five samples are enough to encode, so the empty result here comes from the 65-character build
  // name alone.
  Track named = track(5);
  named.build = std::string(65, 'b');
  EXPECT_TRUE(kerbside::ghosts::encode(named).empty());
}

}  // namespace
