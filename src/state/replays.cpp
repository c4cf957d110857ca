/*
 * Turns the engine's input tape into replays of won levels, keeps each level's best in the
 * records, and drives a replay again to be watched or checked. won() files the tape as the last
 * drive first and as a record second. arm() sets the level number and the inputs for the next
 * scene load, and watch() adds a request that take_watch() hands over once. check() loads and runs
 * the level itself and learns the outcome through won(), so a check that finishes its level
 * replaces the last drive. This state is static and outlives scene loads.
 */
#include "state/replays.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/scene_catalog.h"
#include "state/level_flow.h"
#include "state/run_state.h"
#include "state/scene_names.h"

namespace kerbside::replays {

namespace {

// Null marks a scene that is no level's, and record_name(), level_hash() and refusal() all rest on
// that. The words are both record name prefixes and folder names under levels/, so changing one
// loses the stored bests and the level files together.
const char* mode_of(const std::string& scene) {
  if (scene == scenes::GamePlayParking) return "parking";
  if (scene == scenes::CargoGamePlay) return "cargo";
  if (scene == scenes::GamePlay) return "driving";
  return nullptr;
}

std::optional<engine::Replay>& last() {
  static std::optional<engine::Replay> drive;
  return drive;
}
// Counts wins of fed drives too, since check() compares the count before and after its run.
std::uint64_t won_count = 0;

std::optional<Watch>& asked() {
  static std::optional<Watch> w;
  return w;
}

// Steps have a fixed length, so fewer steps means sooner: 3 stars in 900 steps beat 2 stars in
// 600, and 3 in 850 beat both. A full tie is not better, so the drive already kept stays.
bool better(const engine::Replay& a, const engine::Replay& b) {
  return a.stars > b.stars || (a.stars == b.stars && a.steps.size() < b.steps.size());
}

std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", s);
  return buf;
}

}  // namespace

std::string record_name(const std::string& scene, int level) {
  const char* mode = mode_of(scene);
  return mode ? std::string(mode) + "-" + std::to_string(level) : std::string();
}

// Level 7 of parking reads levels/parking/07.level. An unknown scene, a number outside 1 to 99 or
// a file that does not open gives 0.
std::uint64_t level_hash(const std::string& content_dir, const std::string& scene, int level) {
  const char* mode = mode_of(scene);
  if (!mode || level < 1 || level > 99) return 0;
  char name[8];
  std::snprintf(name, sizeof name, "%02d", level);
  std::ifstream in(content_dir + "/levels/" + mode + "/" + name + ".level", std::ios::binary);
  if (!in) return 0;
  std::ostringstream text;
  text << in.rdbuf();
  return engine::content_hash(text.str());
}

std::uint64_t level_hash(engine::Engine& engine, const std::string& scene, int level) {
  return level_hash(engine.catalog().content_dir(), scene, level);
}

bool won(engine::Engine& engine, const std::string& scene, int level, int stars,
         const float end[3]) {
  const std::string name = record_name(scene, level);
  if (name.empty() || engine.tape_full()) return false;
  engine::Replay drive;
  drive.build = engine::build_id();
  drive.scene = scene;
  drive.level = level;
  drive.level_hash = level_hash(engine, scene, level);
  drive.stars = stars;
  for (int i = 0; i < 3; ++i) drive.end[i] = end[i];
  drive.steps = engine.tape();
  // Set before the feeding test below, because check() reads its result from here and from the
  // count.
  last() = drive;
  ++won_count;
  // A replay being checked drives on the player's controls but is not the
  // player's drive: it changes no record.
  if (engine.feeding()) return false;
  // A kept drive from another build or an earlier form of the level gives way even to a worse one,
  // since refusal() would no longer let it be played.
  const std::optional<engine::Replay> kept = best(engine.records(), scene, level);
  if (kept && kept->build == drive.build && kept->level_hash == drive.level_hash &&
      !better(drive, *kept))
    return false;
  const std::vector<std::uint8_t> bytes = engine::encode_replay(drive);
  // A drive that cannot be encoded leaves the stored best as it was, but is still the last drive.
  if (bytes.empty()) return false;
  engine.records().set_blob(kRecords, name, bytes);
  return true;
}

const std::optional<engine::Replay>& last_drive() {
  return last();
}
std::uint64_t drives_won() {
  return won_count;
}
void forget() {
  last().reset();
  won_count = 0;
}

std::optional<engine::Replay> best(const engine::Records& records, const std::string& scene,
                                   int level) {
  const std::string name = record_name(scene, level);
  if (name.empty()) return std::nullopt;
  const engine::Bytes* bytes = records.blob(kRecords, name);
  if (!bytes) return std::nullopt;
  std::string why;
  return engine::decode_replay(*bytes, &why);
}

std::string refusal(const std::string& content_dir, const engine::Replay& replay) {
  const std::string what = replay.scene + " level " + std::to_string(replay.level);
  if (replay.build != engine::build_id())
    return "the replay is from another build (" + replay.build + ", this is " + engine::build_id() +
           "): it may drive differently, so it is not played";
  // An unknown scene hashes to 0, so without this test it would be reported as a changed level, or
  // pass if the replay also carried 0.
  if (!mode_of(replay.scene))
    return "the replay is of \"" + replay.scene + "\", which is no level's scene";
  if (level_hash(content_dir, replay.scene, replay.level) != replay.level_hash)
    return "the replay's level (" + what + ") has changed since it was recorded: it is not played";
  return {};
}

// Must run before the scene is loaded. Parking and cargo share one level number, while driving has
// its own.
void arm(engine::Engine& engine, const engine::Replay& replay) {
  if (replay.scene == scenes::GamePlay)
    run::DrivingLevelNo = replay.level;
  else
    run::LevelNo = replay.level;
  engine.arm_feed(replay.steps);
}

void watch(engine::Engine& engine, const engine::Replay& replay, bool from_file) {
  arm(engine, replay);
  asked() = Watch{replay, from_file};
}

std::optional<Watch> take_watch() {
  // Emptied as it is read, so a later start of a level is an ordinary one.
  return std::exchange(asked(), std::nullopt);
}

std::string file_name(const engine::Replay& drive, std::time_t when) {
  std::string name = record_name(drive.scene, drive.level);
  if (name.empty()) name = "drive";
  std::tm local{};
  char stamp[32] = "";
  // If the local time cannot be had, the stamp stays empty and the name ends in "-.krp".
  if (localtime_r(&when, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return name + "-" + stamp + ".krp";
}

Check check(engine::Engine& engine, const engine::Replay& replay) {
  const std::string what = replay.scene + " level " + std::to_string(replay.level);
  // Refused before arm(), so a refused replay leaves the chosen level and the feed untouched.
  if (std::string why = refusal(engine.catalog().content_dir(), replay); !why.empty())
    return {false, why};
  arm(engine, replay);
  const std::uint64_t before = won_count;
  try {
    engine.load_scene_now(replay.scene);
  } catch (const std::exception& e) {
    // The inputs are already armed, and a failed load must not leave them for another level.
    engine.stop_feed();
    return {false, std::string("the replay's scene does not load: ") + e.what()};
  }
  // Frames of 1/60 s until the level ends, or well past the replay's last step.
  const long most = static_cast<long>(replay.steps.size()) * 60 / 50 + 10 * 60;
  bool ended = false;
  // For 1500 steps, which are 30 s at 50 a second, the limit is 1500 * 60 / 50 + 600 = 2400
  // frames: ten seconds past the last input.
  for (long f = 0; f < most && !ended; ++f) {
    engine.frame(1.0 / 60.0);
    if (!engine.scene()) break;
    for (LevelFlow* flow : engine.scene()->all<LevelFlow>())
      ended = ended || flow->phase() != LevelFlow::Phase::playing;
  }
  const std::size_t fed = engine.fed();
  engine.stop_feed();
  // The win count decides, not `ended`, which a failed level sets as well. A risen count also
  // means last() holds a drive, so it can be read below.
  if (won_count == before)
    return {false, what + ": the replay did not finish the level as recorded (" +
                       (ended ? "it failed" : "it never reached the goal") + " after " +
                       seconds_text(static_cast<double>(fed) / 50.0) + ")"};
  const engine::Replay& again = *last();
  float off = 0.0f;
  // The largest difference along one axis, not the distance: 0.1, 0.2 and 0 give 0.2.
  for (int i = 0; i < 3; ++i) off = std::max(off, std::abs(again.end[i] - replay.end[i]));
  const std::string recorded =
      seconds_text(replay.seconds()) + ", " + std::to_string(replay.stars) + " stars";
  const std::string now =
      seconds_text(again.seconds()) + ", " + std::to_string(again.stars) + " stars";
  // A window's frame may run a few steps past the one that reached the goal before
  // the game sees it; one frame of 1/60 s here sees it at once.
  const std::size_t n = again.steps.size(), m = replay.steps.size();
  const bool exact = n == m;
  // Against 1500 recorded steps, a run of 1495 passes if it ends within 0.25 m on each axis. A run
  // of 1500 must match to 0.0001 m, and one of 1501 fails.
  const bool within_frame = n < m && m - n <= 8 && off <= 0.25f;
  if (again.stars != replay.stars || !(exact ? off <= 1e-4f : within_frame)) {
    char moved[48];
    std::snprintf(moved, sizeof moved, "%.3f m", static_cast<double>(off));
    return {false, what + ": the replay finished differently: " + now + " against " + recorded +
                       " recorded, ending " + moved + " from where it did"};
  }
  return {true, what + ": finished in " + now + ", as recorded"};
}

}  // namespace kerbside::replays
