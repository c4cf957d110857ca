// Level files: what the pieces build, and a clear file:line message for every fault.
#include "platform/levels/level_builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/level_par.h"
#include "platform/core/scene.h"
#include "platform/headless/headless_runtime.h"
#include "platform/levels/pieces.h"

namespace {

// Builds levels from short texts and checks the JSON objects they become, the message each faulty
// line gives, and scenes that include level files. Most tests call levels::build_level directly
// and pick objects out of the result with child; the tables of faults run through one
// parameterised test that catches engine::SceneError. The later tests go through
// levels::include_levels or a headless engine, so their messages also name the scene and the
// object. child returns a pointer into the list it is given, or null when no object has the name,
// so the built level must outlive the pointer.
const engine::Json* child(const engine::Json& list, const std::string& name) {
  for (auto& o : list)
    if (o.value("name", "") == name) return &o;
  return nullptr;
}

TEST(LevelFiles, FileNamesPadLevelNumbers) {
  // A one-digit number gains a zero (7 gives 07), two digits stay as they are, and a name that is
  // no number passes through unpadded.
  EXPECT_EQ(levels::level_file("parking/7"), "levels/parking/07.level");
  EXPECT_EQ(levels::level_file("cargo/41"), "levels/cargo/41.level");
  EXPECT_EQ(levels::level_file("driving/town"), "levels/driving/town.level");
}

// A yard's lamp posts stand outside its fence, where nothing drives, and are only
// drawn: nothing to touch.
TEST(LevelFiles, AYardsLampsStandOutsideItsFence) {
  const auto built = levels::build_level("theme: t\nyard -20 -30 20 30\n", "t.level", "L");
  const engine::Json* yard = child(built.objects, "Yard1");
  ASSERT_TRUE(yard);
  int lamps = 0;
  for (const auto& o : (*yard)["children"]) {
    // rfind with position 0 can match only at the start, so this keeps names beginning with "Lamp"
    // and skips the yard's other children.
    if (o.value("name", "").rfind("Lamp", 0) != 0) continue;
    ++lamps;
    const float x = o["position"][0], z = o["position"][2];
    // Being past the fence on one axis is enough: a lamp beside the x = 20 fence may have any z
    // along that side. The extra 0.3 m keeps a lamp standing on the fence line itself from
    // passing.
    EXPECT_TRUE(std::abs(x) > 20.3f || std::abs(z) > 30.3f)
        << "outside the fence: " << x << ", " << z;
    EXPECT_TRUE(std::abs(x) < 21.5f || std::abs(z) < 31.5f) << "beside it";
    for (const auto& c : o["components"]) EXPECT_NE(c["type"], "Collider");
  }
  // The count also stops the test from passing on a yard with no lamps, where the loop would check
  // nothing.
  EXPECT_GE(lamps, 8) << "along every side";
}

// A kerb edges the lot just inside each fence run, drawn only: a body there would
// change how close to the fence a vehicle can drive.
TEST(LevelFiles, AYardsKerbsLieInsideItsFenceAndHaveNoBody) {
  const auto built = levels::build_level("theme: t\nyard -20 -30 20 30\n", "t.level", "L");
  const engine::Json* yard = child(built.objects, "Yard1");
  ASSERT_TRUE(yard);
  int kerbs = 0;
  for (const auto& o : (*yard)["children"]) {
    if (o.value("name", "").rfind("Kerb", 0) != 0) continue;
    ++kerbs;
    const float x = o["position"][0], z = o["position"][2];
    // A kerb within 1 m of z = 30 or z = -30 belongs to a fence that runs along x, and is measured
    // from that fence; the others are measured from x = 20 or x = -20.
    const bool along_x = std::abs(std::abs(z) - 30.0f) < 1.0f;
    // The distance is signed, positive towards the lot: a kerb at z = -29.6 gives 30 - 29.6 = 0.4
    // and passes, while one outside at z = 30.4 gives -0.4 and fails the lower bound.
    const float in = along_x ? 30.0f - std::abs(z) : 20.0f - std::abs(x);
    EXPECT_GT(in, 0.15f) << o["name"] << ": clear of the fence's inner face";
    EXPECT_LT(in, 0.8f) << o["name"] << ": at its foot";
    for (const auto& c : o["components"]) EXPECT_NE(c["type"], "Collider") << o["name"];
  }
  EXPECT_EQ(kerbs, 4);
}

// A second piece under a taken name is refused loudly, and the first one stays.
TEST(LevelFiles, APieceNameIsRegisteredOnce) {
  const levels::Piece* yard = levels::find_piece("yard");
  ASSERT_TRUE(yard);
  // The name is the only part that clashes; the arguments and help text differ from the real
  // yard's, so a replacement would be visible in the checks below.
  EXPECT_THROW(levels::register_piece({"yard", {"x", "z"}, {}, "another", {}}), std::logic_error);
  // The pointer taken before the refused call must still be the registered piece, so the failed
  // attempt neither replaced nor moved it.
  EXPECT_EQ(levels::find_piece("yard"), yard);
  EXPECT_NE(levels::find_piece("yard")->help.find("fenced"), std::string::npos);
}

TEST(LevelFiles, BayChainOpensOneBayAtATime) {
  // Neither nextbay has a name=, so they are named by their order, Bay1 and Bay2. The first line's
  // next=Bay2 points at a piece further down, so links can only be settled once the later lines
  // are known.
  const auto built = levels::build_level(
      "theme: chain\nnextbay 0 0 next=Bay2\nnextbay 0 10 90 next=Goal\ngoal 5 20 180\n", "t.level",
      "Levels/Lvl3");
  const auto& objs = built.objects;
  ASSERT_TRUE(child(objs, "Bay1") && child(objs, "Bay2") && child(objs, "Goal"));
  // The first bay leaves the "active" key out altogether instead of writing true; the pieces that
  // wait their turn write false.
  EXPECT_FALSE(child(objs, "Bay1")->contains("active"));
  EXPECT_EQ((*child(objs, "Bay2"))["active"], false);
  EXPECT_EQ((*child(objs, "Goal"))["active"], false);
  EXPECT_EQ((*child(objs, "Goal"))["tag"], "Finish");
  const auto& comps = (*child(objs, "Bay1"))["components"];
  // Looked up by type, so this test does not depend on where the link sits among the bay's
  // components.
  const auto it = std::find_if(comps.begin(), comps.end(),
                               [](const auto& c) { return c["type"] == "NextParking"; });
  ASSERT_NE(it, comps.end());
  const auto& link = *it;
  // The link holds full scene paths: the third argument of build_level, a slash, then the bay's
  // name. A path without that prefix would not tell one level's Bay1 from another's.
  EXPECT_EQ(link["Currentparking"], "Levels/Lvl3/Bay1");
  EXPECT_EQ(link["Nextparking"], "Levels/Lvl3/Bay2");
  EXPECT_EQ(link["info"], "UI/BayInfo");
  // The kerbs stay when a bay closes: they are not children of the bay's volume.
  ASSERT_TRUE(child(objs, "Bay1Kerbs"));
  EXPECT_EQ((*child(objs, "Bay1Kerbs"))["children"].size(), 3u);
  EXPECT_TRUE(built.materials.contains("nextbay") && built.materials.contains("goal"));
}

// The goal's volume covers the whole bay, from the volume object at the bay's far
// end, and starts switched off: its ParkingSpot turns it on once the vehicle is
// parked in the lines (the spot is the bay, on the ground, the way it is given).
TEST(LevelFiles, GoalVolumeCoversItsBayAndWaitsForParking) {
  const auto built =
      levels::build_level("theme: t\ngoal 10 20 90 w=3 l=6 way=back\n", "t.level", "L");
  const auto& goal = *child(built.objects, "Goal");
  const float x = goal["position"][0], z = goal["position"][2];
  // The components are read by position here and below: the volume is 0, the ParkingSpot 1 and the
  // BayLines 2. Adding one in front of them means changing these indexes.
  const auto& volume = goal["components"][0];
  EXPECT_EQ(volume["type"], "Collider");
  EXPECT_EQ(volume["trigger"], true);
  EXPECT_EQ(volume["enabled"], false);
  EXPECT_NEAR(z, 20.0f, 1e-4);  // centred across the bay
  // In the volume's frame (turned 90°: its z is the world's x) the bay runs from
  // the open end at x = 7 to the back stop at x = 13.
  const float mid = x + float(volume["center"][2]);
  // The bay is centred on x = 10 and 6 m long, so mid must come out as 10 and the ends as 10 - 3 =
  // 7 and 10 + 3 = 13. An object placed at x = 12, say, would need a centre offset of -2 to get
  // there.
  EXPECT_NEAR(mid - float(volume["size"][2]) / 2, 7.0f, 1e-4);
  EXPECT_NEAR(mid + float(volume["size"][2]) / 2, 13.0f, 1e-4);
  EXPECT_NEAR(float(volume["size"][0]), 3.0f, 1e-4);
  const auto& spot = goal["components"][1];
  EXPECT_EQ(spot["type"], "ParkingSpot");
  EXPECT_EQ(spot["w"], 3.0);
  EXPECT_EQ(spot["l"], 6.0);
  // The word way=back is stored as the number -1.
  EXPECT_EQ(spot["way"], -1);
  // The spot and the volume hang on the same object, so the same offset along z puts both over the
  // same bay.
  EXPECT_NEAR(float(spot["center"][2]), float(volume["center"][2]), 1e-4);
  EXPECT_EQ(goal["components"][2]["type"], "BayLines");
}

// One faulty level text and the message it must give. Both point at string literals, so nothing is
// owned or freed.
struct BadLevel {
  const char* text;
  const char* message;
};

// Holds no state; it exists so that the Table and Limits rows run through the same test body. Rows
// may build up to their fault: a road from z = 4000 takes one straight of 600 to 4600, and the
// second would reach 5200, past the 5000 m edge, so that second line is the one named.
class LevelErrors : public testing::TestWithParam<BadLevel> {};

TEST_P(LevelErrors, OneMessageNamingTheLine) {
  try {
    levels::build_level(GetParam().text, "lvl.level", "L");
    // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
    FAIL() << "accepted: " << GetParam().text;
  } catch (const engine::SceneError& e) {
    // "…" ends a message whose tail is a list that grows with the piece library.
    std::string want = GetParam().message;
    // The ellipsis is several bytes in UTF-8; erasing from its first byte to the end removes it
    // whole.
    const auto dots = want.find("…");
    if (dots != std::string::npos) want.erase(dots);
    const std::string got = e.what();
    // Without an ellipsis the whole message must match; with one, only as much of it as the wanted
    // text is long. substr stops at the end of a shorter message, which then simply compares
    // unequal.
    EXPECT_EQ(dots == std::string::npos ? got : got.substr(0, want.size()), want) << got;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LevelErrors,
    testing::Values(
        BadLevel{"cone 1 2\n", "lvl.level:1: a level needs a \"theme:\" line saying what it asks"},
        BadLevel{"theme: t\n\nbox 1 2\n", "lvl.level:3: unknown piece \"box\" (barrel, bay, …"},
        BadLevel{"theme: t\ncone 1 two\n", "lvl.level:2: cone: z must be a number, found \"two\""},
        BadLevel{"theme: t\ncone 1\n", "lvl.level:2: cone: needs \"z\" (x z y name)"},
        BadLevel{"theme: t\ncone 1 2 3\n",
                 "lvl.level:2: cone: takes at most 2 plain values (x z y name), found 3"},
        BadLevel{"theme: t\ncone 1 2 colour=red\n",
                 "lvl.level:2: cone: unknown option \"colour\" (x z y name)"},
        BadLevel{"theme: t\ncone 1 2 name=A\ncone 3 4 name=A\n",
                 "lvl.level:3: cone: name \"A\" is already used in this level"},
        BadLevel{"theme: t\nnextbay 0 0 next=Bay9\n",
                 "lvl.level:2: nextbay: next=Bay9: no bay or goal of that name in this level"},
        BadLevel{"theme: t\nnextbay 0 0\n",
                 "lvl.level:2: nextbay: needs next= (the bay or the goal that follows)"},
        BadLevel{"theme: t\ngoal 0 0 way=sideways\n",
                 "lvl.level:2: goal: way must be either, forward or back, found \"sideways\""},
        BadLevel{"theme: t\nstart 0 0\nstart 1 1 90\n",
                 "lvl.level:3: start: a level has one start"},
        BadLevel{"theme: t\ngoal 0 0\ngoal 5 5\n",
                 "lvl.level:3: goal: a second goal needs a name="},
        BadLevel{"theme: t\nkerb 1 1 1 1\n", "lvl.level:2: kerb: the two ends are the same point"},
        BadLevel{"theme: t\nbay 0 0 w=0\n", "lvl.level:2: bay: w must be greater than 0"},
        BadLevel{"theme: t\ncone 0 0\npar: 3\n",
                 "lvl.level:3: header line \"par:\" after the pieces"},
        BadLevel{"theme: t\nstart: 0 0\n", "lvl.level:2: unknown header \"start\" (theme, par)"},
        BadLevel{"theme: t\npar: soon\n",
                 "lvl.level:2: par must be a number of seconds greater than 0"},
        BadLevel{"theme: t\ncrossing 0 0 10 0 period=5 down=4 travel=1\n",
                 "lvl.level:2: crossing: period must hold down and a lift and a drop"},
        BadLevel{"theme: t\ncrossing 0 0 0.5 0\n",
                 "lvl.level:2: crossing: a crossing is at least 1 m long"},
        BadLevel{"theme: t\npassgate 0 0 name=G\n",
                 "lvl.level:2: passgate: gates are named by their order (Gates/Gate1, …"}));

// Every number has a range a level can use; past it a line is refused with its place,
// never laid (a road of a million slabs) or converted out of range.
INSTANTIATE_TEST_SUITE_P(
    Limits, LevelErrors,
    testing::Values(
        BadLevel{"theme: t\nroad 0 0\nstraight 1e7 rise=1.5\n",
                 "lvl.level:3: straight: length must be from 0.5 to 2000, found \"1e7\""},
        BadLevel{"theme: t\nroad 0 0\nstraight 5e9\n",
                 "lvl.level:3: straight: length must be from 0.5 to 2000, found \"5e9\""},
        BadLevel{"theme: t\nroad 0 4000\nstraight 600\nstraight 600\n",
                 "lvl.level:4: straight: the road would leave the world (5000 m from its centre)"},
        BadLevel{"theme: t\nroad 0 0\nbend 200\n",
                 "lvl.level:3: bend: angle must be from -180 to 180, found \"200\""},
        BadLevel{"theme: t\nroad 0 0\nlimit 0\n",
                 "lvl.level:3: limit: kmh must be from 3 to 120, found \"0\""},
        BadLevel{"theme: t\ndock 5\n",
                 "lvl.level:2: dock: needs a `road X Z HEADING` line before it"},
        BadLevel{"theme: t\nroad 0 0\ndock 5 w=2\n",
                 "lvl.level:3: dock: w must be from 3 to 8, found \"2\""},
        BadLevel{"theme: t\nlimit 20\n",
                 "lvl.level:2: limit: needs a `road X Z HEADING` line before it"},
        BadLevel{"theme: t\nroad 0 0\nbend 0\n",
                 "lvl.level:3: bend: angle must not be 0: a bend turns (-180 to 180)"},
        BadLevel{"theme: t\ncone 1e9 3\n",
                 "lvl.level:2: cone: x must be inside the world (-5000 to 5000 m), found \"1e9\""},
        BadLevel{"theme: t\ncone 1 -inf\n",
                 "lvl.level:2: cone: z must be inside the world (-5000 to 5000 m), found \"-inf\""},
        BadLevel{"theme: t\ncone nan 1\n", "lvl.level:2: cone: x must be a number, found \"nan\""},
        BadLevel{"theme: t\nbay 0 0 w=4000\n",
                 "lvl.level:2: bay: w must be from 0 to 500, found \"4000\""},
        BadLevel{"theme: t\ncone 0 0 y=-1e6\n",
                 "lvl.level:2: cone: y must be from -50 to 500, found \"-1e6\""},
        BadLevel{"theme: t\ncar 0 0 1e30\n",
                 "lvl.level:2: car: heading must be from -720 to 720, found \"1e30\""},
        BadLevel{"theme: t\ncones 0 0 9 9 1e4\n",
                 "lvl.level:2: cones: n must be a whole number from 0 to 1000, found \"1e4\""},
        BadLevel{"theme: t\ncones 0 0 9 9 2000\n",
                 "lvl.level:2: cones: n must be a whole number from 0 to 1000, found \"2000\""},
        BadLevel{
            "theme: t\nroad 0 0\nstraight 20 bumps=2.5\n",
            "lvl.level:3: straight: bumps must be a whole number from 0 to 100, found \"2.5\""},
        BadLevel{"theme: t\npar: inf\n",
                 "lvl.level:2: par must be a number of seconds from 1 to 3600, found \"inf\""},
        BadLevel{"theme: t\npar: 1e400\n",
                 "lvl.level:2: par must be a number of seconds from 1 to 3600, found \"1e400\""},
        BadLevel{"theme: t\nnextbay 0 0 name=A next=B\nnextbay 9 0 name=B next=A\n",
                 "lvl.level:2: nextbay: next=B: the bays lead round in a circle (A → B → A)"},
        BadLevel{"theme: t\ngoal 20 0\nnextbay 0 0 name=A next=B\nnextbay 9 0 name=B "
                 "next=C\nnextbay 9 9 name=C next=B\n",
                 "lvl.level:3: nextbay: next=B: the bays lead round in a circle (A → B → C → B)"}));

// A level as a whole is bounded: in lines of pieces, and in the objects they place.
TEST(LevelFiles, ALevelHasAtMostSoManyPiecesAndObjects) {
  std::string lines = "theme: many\n";
  for (std::size_t i = 0; i <= levels::LevelOut::kMaxPieces; ++i) lines += "cone 0 0\n";
  try {
    levels::build_level(lines, "lvl.level", "L");
    FAIL() << "a level of too many lines was built";
  } catch (const engine::SceneError& e) {
    // The line number follows the constant but the 250000 in the text is spelled out, so changing
    // kMaxPieces means changing this message too.
    EXPECT_EQ(std::string(e.what()),
              "lvl.level:" + std::to_string(levels::LevelOut::kMaxPieces + 2) +
                  ": more than 250000 pieces; a level holds at most that many");
  }
  std::string rows = "theme: many\n";
  for (int i = 0; i < 251; ++i) rows += "cones -100 -100 100 100 1000\n";
  try {
    levels::build_level(rows, "lvl.level", "L");
    FAIL() << "a level of too many objects was built";
  } catch (const engine::SceneError& e) {
    EXPECT_EQ(std::string(e.what()),
              "lvl.level:252: cones: the level now places more than 250000 objects; a level "
              "holds at most that many");
  }
}

// What a level may hold and still be a level: tiny numbers, a byte-order mark that
// an editor put at the start, a long chain of bays that ends.
TEST(LevelFiles, OddButGoodLevelsAreBuilt) {
  // 1e-45 is below a float's normal range, where a parser may report a range error just as it does
  // for an overflow like 1e400. The tiny value has to be accepted all the same.
  EXPECT_NO_THROW(levels::build_level("theme: t\ncone 1e-45 3\n", "lvl.level", "L"));
  const auto bom =
      levels::build_level("\xEF\xBB\xBFtheme: with a mark\ncone 1 2\n", "lvl.level", "L");
  // The three bytes of the mark stand directly before "theme:"; left in place they would become
  // part of the header's name and it would not be recognised.
  EXPECT_EQ(bom.text.headers.at("theme"), "with a mark");
  std::string chain = "theme: t\ngoal 0 0\n";
  // B0 leads to B1, and so on until B1999 leads to Goal, so the check for circles has to follow
  // 2000 links without taking length for a loop. i % 40 keeps x between 0 and 39, inside the
  // world; the bays overlap, which is no fault.
  for (int i = 0; i < 2000; ++i)
    chain += "nextbay " + std::to_string(i % 40) + " 10 name=B" + std::to_string(i) +
             " next=" + (i == 1999 ? std::string("Goal") : "B" + std::to_string(i + 1)) + "\n";
  EXPECT_NO_THROW(levels::build_level(chain, "lvl.level", "L"));
}

// A level file that is not a file: a directory, a FIFO (which would hold the load
// forever). Refused with the place, at once.
TEST(LevelFiles, OnlyRegularFilesAreRead) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir =
      fs::temp_directory_path() / ("kerbside-level-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "levels" / "yard");
  fs::create_directory(dir / "levels" / "yard" / "01.level");
  // A plain open for reading waits on a FIFO that has no writer, so if the check on the file's
  // kind were lost, this test would hang instead of failing an assertion.
  ASSERT_EQ(::mkfifo((dir / "levels" / "yard" / "02.level").c_str(), 0600), 0);
  for (const char* level : {"yard/1", "yard/2"}) {
    // The extra pair of braces makes "objects" a list holding one object; with one pair fewer it
    // would be the object itself.
    engine::Json doc = {{"objects", {{{"name", "Lvl"}, {"level", level}}}}};
    try {
      levels::include_levels(doc, dir.string(), "s.json");
      FAIL() << level << " was read";
    } catch (const engine::SceneError& e) {
      const std::string what = e.what();
      // The message must begin with the scene's file, the object's name and the key at fault; what
      // follows holds the temporary path, so the reason is only searched for.
      EXPECT_EQ(what.rfind("s.json: Lvl: level: ", 0), 0u) << what;
      EXPECT_NE(what.find("not a regular file"), std::string::npos) << what;
    }
  }
  fs::remove_all(dir);
}

// A scene includes its levels; the pieces' materials fill in what the scene lacks.
TEST(LevelFiles, SceneIncludesItsLevels) {
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/levels_content";
  auto e = engine::make_headless_engine(h);
  // Scenes are loaded by index from the fixture content: 0 is the good one, 1 the one whose level
  // has a bad line.
  ASSERT_NO_THROW(e->load_scene_now(0));
  engine::Scene& s = *e->scene();
  EXPECT_TRUE(s.find_path("Levels/Lvl1/Goal"));
  // The groups are numbered by their order in the level and the cones by their order in the row.
  EXPECT_TRUE(s.find_path("Levels/Lvl1/Cones1/Cone3"));
  EXPECT_TRUE(s.find_path("Levels/Lvl1/Yard1/North"));
  EXPECT_TRUE(s.find_path("Levels/Lvl2/Hazards/Cone"));
  ASSERT_TRUE(s.material("goal"));
  EXPECT_EQ(s.material("cone")->color, glm::vec4(0, 0, 1, 1)) << "the scene's own cone colour";
}

// A start marker is put on its level's start line, its own position the lift above
// it, turned the start's way, and says which level it starts.
TEST(LevelFiles, StartMarkersComeFromTheLevelsStartLine) {
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/levels_content";
  auto e = engine::make_headless_engine(h);
  ASSERT_NO_THROW(e->load_scene_now(0));
  const engine::GameObject* marker = e->scene()->find_path("Markers/pos1");
  ASSERT_TRUE(marker);
  const glm::vec3 at = marker->position();
  EXPECT_NEAR(at.x, 3.0f, 1e-4);
  EXPECT_NEAR(at.y, 0.5f, 1e-4);
  EXPECT_NEAR(at.z, -10.0f, 1e-4);
  // The forward vector has length 1, so an x of 1 leaves nothing for y and z: the marker faces
  // exactly along +x.
  EXPECT_NEAR(marker->forward().x, 1.0f, 1e-4) << "facing +x";
  ASSERT_TRUE(marker->get<engine::LevelStart>());
  EXPECT_EQ(marker->get<engine::LevelStart>()->level, 1);
  EXPECT_TRUE(e->scene()->find_path("Levels/Lvl1/Start"));
}

TEST(LevelFiles, AStartMarkerNeedsALevelWithAStartLine) {
  const std::string content = std::string(KERBSIDE_TEST_DIR) + "/fixtures/levels_content";
  // The three refusals come at different depths: a level that is read but has no start line, a
  // name refused for its shape, so no path appears in the message, and a well-formed name whose
  // file does not exist, where the full path and the system's own error text are given.
  for (const auto& [ref, message] : std::vector<std::pair<std::string, std::string>>{
           {"yard/2", "t.json: M: start_of: levels/yard/02.level has no start line"},
           {"../x",
            "t.json: M: start_of: expected a name like \"parking/7\" (letters, digits, '/')"},
           {"yard/9",
            "t.json: M: start_of: " + content +
                "/levels/yard/09.level: cannot read the file (No such file or directory)"}}) {
    engine::Json doc = engine::Json::parse(R"({"objects": [{"name": "M"}]})");
    doc["objects"][0]["start_of"] = ref;
    try {
      levels::include_levels(doc, content, "t.json");
      // ADD_FAILURE records the failure and carries on, so one accepted name does not hide the
      // results of the rows after it.
      ADD_FAILURE() << "accepted start_of " << ref;
    } catch (const engine::SceneError& err) {
      EXPECT_EQ(std::string(err.what()), message);
    }
  }
}

TEST(LevelFiles, BadLevelFileNamesSceneObjectFileAndLine) {
  engine::HeadlessOptions h;
  h.content_dir = std::string(KERBSIDE_TEST_DIR) + "/fixtures/levels_content";
  auto e = engine::make_headless_engine(h);
  try {
    e->load_scene_now(1);
    FAIL() << "a level with a bad line loaded";
  } catch (const engine::SceneError& err) {
    // The message narrows down from the outside in: the scene file, the path of the object that
    // includes the level, the level file with its line, then the piece and its fault. The last
    // part reads as it does when build_level is called directly.
    EXPECT_EQ(std::string(err.what()),
              "broken.json: Levels/Lvl1: levels/yard/broken.level:3: cone: z must be a number, "
              "found \"x\"");
  }
}

}  // namespace
