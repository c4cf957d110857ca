// The pieces every mode shares: bays and the goal, hazards of the three kinds,
// kerbs, fences, ramps, decks and floor sensors.
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/game_names.h"
#include "platform/levels/pieces.h"

namespace levels {

namespace {

// Bay geometry: side kerbs stand taller than a wheel can climb at parking speed,
// and the back stop taller still, so the goal at the far end can be reached only
// by driving in through the open end.
constexpr float kKerbWidth = 0.25f;
constexpr float kSideKerbHeight = 0.25f;
constexpr float kBackStopHeight = 0.4f;
constexpr float kGoalDepth = 0.7f;      // the volume along the bay's far end
constexpr float kGoalHeight = 1.2f;     // reaches the chassis of every vehicle
constexpr float kLampSpacing = 16.0f;   // m between a yard's lamp posts
constexpr float kLampOut = 0.8f;        // m outside its fence
constexpr float kEdgeKerbWidth = 0.3f;  // m: the kerb along the foot of a yard's fence
constexpr float kEdgeKerbHeight = 0.14f;

// Reads "y" as well, so a piece that calls this must declare y among its parameters; PieceArgs
// fails on an undeclared name.
glm::vec3 ground(const PieceArgs& a, const char* x = "x", const char* z = "z") {
  return {a.num(x), a.num("y"), a.num(z)};
}

float positive(const PieceArgs& a, const std::string& name) {
  const float v = a.num(name);
  if (v <= 0.0f) a.fail(name + " must be greater than 0");
  return v;
}

// A solid box with a renderer of its own (hazards are tinted on their own copy).
Json solid(glm::vec3 centre, float heading, glm::vec3 size, const std::string& mesh,
           const std::string& material, const std::string& tag = "") {
  // The position is the box's centre, so a caller resting it on the ground lifts it by half its
  // height. Without a tag the object carries no tag key at all.
  Json o = object_at(centre, heading);
  if (!tag.empty()) o["tag"] = tag;
  o["components"].push_back(collider("box", size));
  o["components"].push_back(renderer(mesh, size, material));
  return o;
}

struct Line {
  glm::vec2 a, b;
  float length, heading;
  glm::vec2 mid() const { return (a + b) * 0.5f; }
};

Line line_of(const PieceArgs& a) {
  Line l{{a.num("x1"), a.num("z1")}, {a.num("x2"), a.num("z2")}, 0, 0};
  l.length = glm::length(l.b - l.a);
  // Must come before the heading is used: two equal points have no direction, and a run would
  // shrink to nothing. Less than 0.05 m apart counts as equal.
  if (l.length < 0.05f) a.fail("the two ends are the same point");
  l.heading = heading_of(l.a, l.b);
  return l;
}

// A run along a line: meshes that run along x (fence, barrier) turn a quarter.
Json run(const PieceArgs& a, const Line& l, float width, float height, const std::string& mesh,
         bool mesh_along_x, const std::string& material, const std::string& tag = "") {
  const glm::vec3 c(l.mid().x, a.num("y") + height / 2, l.mid().y);
  // A line heading 90 runs along +x; taking 90 off leaves such a mesh unturned, with the length as
  // its x size. Meshes along z keep the line's heading and carry the length in z.
  if (mesh_along_x)
    return solid(c, l.heading - 90.0f, {l.length, height, width}, mesh, material, tag);
  return solid(c, l.heading, {width, height, l.length}, mesh, material, tag);
}

// ---- bays -------------------------------------------------------------------------

// A bay: kerbs on both sides and a stop at the far end (heading points from the
// open end to the far end), and the bay's volume object, which carries the
// marking so that a bay that is not yet open shows nothing.
struct Bay {
  glm::vec3 centre;
  float heading, w, l;
  float volume_width;  // across the far end; narrower for a bay entered from its long side
};

Bay bay_of(const PieceArgs& a) {
  Bay b{ground(a), a.num("heading"), positive(a, "w"), positive(a, "l"), 0};
  b.volume_width = b.w - 0.2f;
  // The declared default gw=0 is not read as a width; without gw= the volume is 0.2 m narrower
  // than the bay, 2.8 m for w=3. Pieces that do not declare gw also come through here, as given()
  // answers false for them.
  if (a.given("gw")) {
    b.volume_width = positive(a, "gw");
    if (b.volume_width > b.w - 0.2f) a.fail("gw must leave 0.1 m to each side kerb");
  }
  return b;
}

void bay_kerbs(LevelOut& out, const std::string& name, const Bay& b) {
  const float side = b.w / 2 + kKerbWidth / 2;
  // A bay wider than long lies along a kerb (parallel parking): its ends are open
  // road, painted only, as at a real kerb.
  for (float s : {-1.0f, 1.0f}) {
    if (b.w > b.l) break;
    const glm::vec3 c = place(b.centre, b.heading, {s * side, kSideKerbHeight / 2, 0});
    out.add(name + "Kerbs/" + (s < 0 ? "Right" : "Left"),
            solid(c, b.heading, {kKerbWidth, kSideKerbHeight, b.l}, "kerb", "kerb"));
  }
  const glm::vec3 back =
      place(b.centre, b.heading, {0, kBackStopHeight / 2, b.l / 2 + kKerbWidth / 2});
  // The kerb mesh runs along z: a quarter turn lays it across the far end.
  out.add(name + "Kerbs/Back",
          solid(back, b.heading + 90.0f, {kKerbWidth, kBackStopHeight, b.w + 2 * kKerbWidth},
                "kerb", "kerb"));
  out.use_material("kerb", "#d7d4cc");
}

// The bay's volume object, at the far end of the bay: its trigger covers the whole
// bay and is switched on by its ParkingSpot only while the vehicle stands parked
// inside the lines, so arriving means parking. The marking covers the bay and its
// four lines (Lines/Left, Right, Back, Front) turn green side by side as the
// vehicle gets inside them.
Json bay_volume(const Bay& b, const std::string& mesh, const std::string& material, int way) {
  const glm::vec3 c = place(b.centre, b.heading, {0, kGoalHeight / 2, b.l / 2 - kGoalDepth / 2});
  Json o = object_at(c, b.heading);
  const glm::vec3 middle(0, -kGoalHeight / 2,
                         kGoalDepth / 2 - b.l / 2);  // the bay's, on the ground
  Json volume =
      collider("box", {b.w, kGoalHeight, b.l}, true, middle + glm::vec3(0, kGoalHeight / 2, 0));
  volume["enabled"] = false;
  o["components"].push_back(std::move(volume));
  o["components"].push_back({{"type", "ParkingSpot"},
                             {"center", Json::array({0.0, middle.y, middle.z})},
                             {"w", b.w},
                             {"l", b.l},
                             {"way", way}});
  o["components"].push_back({{"type", engine::game_names().bay_lines_type}});
  Json mark = object_at(middle + glm::vec3(0, 0.02f, 0), 0);
  mark["name"] = "Marking";
  mark["components"].push_back(renderer(mesh, {b.w, 0.03f, b.l}, material));
  Json lines = object_at(middle + glm::vec3(0, 0.04f, 0), 0);
  lines["name"] = "Lines";
  lines["children"] = Json::array();
  constexpr float t = 0.12f;  // paint, inside the lines
  const struct {
    const char* name;
    glm::vec3 at, size;
  } sides[] = {{"Left", {b.w / 2 - t / 2, 0, 0}, {t, 0.02f, b.l}},
               {"Right", {-b.w / 2 + t / 2, 0, 0}, {t, 0.02f, b.l}},
               {"Back", {0, 0, b.l / 2 - t / 2}, {b.w, 0.02f, t}},
               {"Front", {0, 0, -b.l / 2 + t / 2}, {b.w, 0.02f, t}}};
  for (const auto& s : sides) {
    Json line = object_at(s.at, 0);
    line["name"] = s.name;
    line["components"].push_back(renderer("box", s.size, "bayline"));
    lines["children"].push_back(std::move(line));
  }
  // An arrow painted on the lot in front of the open end, pointing in.
  Json arrow = object_at(middle + glm::vec3(0, 0.02f, -b.l / 2 - 1.4f), 0);
  arrow["name"] = "Arrow";
  arrow["components"].push_back(renderer("arrow", {1.0f, 0.02f, 1.8f}, "paint"));
  o["children"] = Json::array({mark, lines, arrow});
  return o;
}

// way=either|forward|back: which way round the vehicle must stand in the bay.
int way_of(const PieceArgs& a) {
  const std::string w = a.text("way");
  if (w == "either") return 0;
  if (w == "forward") return 1;
  if (w == "back") return -1;
  a.fail("way must be either, forward or back, found \"" + w + "\"");
}

const bool bay_pieces = [] {
  const std::vector<std::string> pose = {"x", "z", "heading=0"};
  const std::vector<std::string> size = {"w=3", "l=6", "y=0", "name="};
  auto with_volume = size;
  with_volume.push_back("gw=0");  // kept for older files: the whole bay is the volume now
  with_volume.push_back("way=either");

  register_piece({"bay", pose, size, "an empty marked bay with its kerbs",  //
                  [](const PieceArgs& a, LevelOut& out) {
                    const Bay b = bay_of(a);
                    const std::string n = out.name(a, "EmptyBay");
                    Json o = object_at(b.centre + glm::vec3(0, 0.02f, 0), b.heading);
                    o["components"].push_back(renderer("bay", {b.w, 0.03f, b.l}, "bay"));
                    out.add(n, std::move(o));
                    bay_kerbs(out, n, b);
                    out.use_material("bay", "#f2f2f2");
                  }});

  register_piece({"goal", pose, with_volume, "the bay whose far end holds the goal (\"Finish\")",
                  [](const PieceArgs& a, LevelOut& out) {
                    const Bay b = bay_of(a);
                    const std::string n = a.given("name") ? out.name(a, "Goal") : "Goal";
                    if (!a.given("name") && out.find("Goal")) a.fail("a second goal needs a name=");
                    Json o = bay_volume(b, "goal", "goal", way_of(a));
                    o["tag"] = engine::game_names().goal_tag;
                    out.add(n, std::move(o));
                    bay_kerbs(out, n, b);
                    // A flag beyond the back stop says where the goal is from afar.
                    Json flag = object_at(
                        place(b.centre, b.heading, {b.w / 2 + 0.3f, 1.25f, b.l / 2 + 0.6f}),
                        b.heading);
                    flag["components"].push_back(renderer("flag", {1.0f, 2.5f, 0.1f}, "flag"));
                    out.add(n + "Flag", std::move(flag));
                    out.use_material("goal", "#3fcf5f");
                    out.use_material("paint", "#f2f2f2");
                    out.use_material("bayline", "#f2f2f2");
                    out.use_material("flag", "#ffffff");
                  }});

  // A row of kerbed bays side by side with parked cars in them: slot 1 is at the
  // row's left end as seen driving in, `skip=` slots hold nothing (the author
  // puts the goal or a bay there), `empty=` slots a bay without a car.
  register_piece(
      {"row",
       pose,
       {"n=5", "w=3", "l=6", "skip=", "empty=", "y=0", "name="},
       "n bays side by side with parked cars; slot i is at (i - (n+1)/2) x (w + 0.25) to the right",
       [](const PieceArgs& a, LevelOut& out) {
         const Bay proto = bay_of(a);
         const int n = a.count("n");
         if (n < 1) a.fail("n must be at least 1");
         auto slots = [&](const std::string& key) {
           std::set<int> out_slots;
           std::string list = a.text(key), item;
           for (std::size_t i = 0; i <= list.size(); ++i) {
             if (i == list.size() || list[i] == ',') {
               if (item.empty()) continue;
               char* end = nullptr;
               const long v = std::strtol(item.c_str(), &end, 10);
               if (*end || v < 1 || v > n)
                 a.fail(key + " lists slots from 1 to " + std::to_string(n) + ", not \"" + item +
                        "\"");
               out_slots.insert(static_cast<int>(v));
               item.clear();
             } else {
               item += list[i];
             }
           }
           return out_slots;
         };
         const std::set<int> skip = slots("skip"), empty = slots("empty");
         const std::string n_row = out.name(a, "Row");
         for (int i = 1; i <= n; ++i) {
           if (skip.count(i)) continue;
           Bay b = proto;
           b.centre = place(proto.centre, proto.heading,
                            {(i - (n + 1) / 2.0f) * (b.w + kKerbWidth), 0, 0});
           const std::string slot = n_row + "/Slot" + std::to_string(i);
           Json mark = object_at(b.centre + glm::vec3(0, 0.02f, 0), b.heading);
           mark["components"].push_back(renderer("bay", {b.w, 0.03f, b.l}, "bay"));
           out.add(slot, std::move(mark));
           bay_kerbs(out, slot, b);
           if (empty.count(i)) continue;
           const glm::vec3 size(1.8f, 1.45f, 4.5f);
           // Parked a little towards the far end, as drivers do.
           const glm::vec3 at =
               place(b.centre, b.heading, {0, size.y / 2, (b.l - size.z) / 2 - 0.3f});
           out.add(slot + "Car",
                   solid(at, b.heading, size, "sedan", "car", engine::game_names().hazard_tag));
         }
         out.use_material("bay", "#f2f2f2");
         out.use_material("car", "#c23b3b");
       }});

  // The name of the bay a bay's NextParking opens; empty when it opens none.
  static const auto next_of = [](const Json* bay, const LevelOut& o) -> std::string {
    if (!bay || !bay->contains("components") || !(*bay)["components"].is_array()) return "";
    const std::string base = o.path_of("");
    for (const Json& c : (*bay)["components"])
      if (const std::string& field = engine::game_names().bay_next_field;
          c.value("type", "") == engine::game_names().bay_type && c.contains(field) &&
          c[field].is_string()) {
        const std::string& path = c[field].get_ref<const std::string&>();
        return path.rfind(base, 0) == 0 ? path.substr(base.size()) : "";
      }
    return "";
  };
  auto next = with_volume;
  next.push_back("next=");
  next.push_back("info=UI/BayInfo");
  register_piece(
      {"nextbay", pose, next,
       "a bay to park in on the way (NextParking): next= names the bay or goal that follows",
       [](const PieceArgs& a, LevelOut& out) {
         const Bay b = bay_of(a);
         const std::string n = out.name(a, "Bay");
         if (!a.given("next")) a.fail("needs next= (the bay or the goal that follows)");
         const std::string next = a.text("next");
         if (next == n) a.fail("a bay cannot follow itself");
         Json o = bay_volume(b, "bay", "nextbay", way_of(a));
         o["components"].push_back({{"type", engine::game_names().bay_type},
                                    {engine::game_names().bay_current_field, out.path_of(n)},
                                    {engine::game_names().bay_next_field, out.path_of(next)},
                                    {"info", a.text("info")}});
         out.add(n, std::move(o));
         bay_kerbs(out, n, b);
         out.use_material("nextbay", "#f5c431");
         out.use_material("paint", "#f2f2f2");
         out.use_material("bayline", "#f2f2f2");
         // What follows a bay opens only when that bay has been parked in.
         out.later([a, n, next](LevelOut& o) {
           Json* target = o.find(next);
           if (!target) a.fail("next=" + next + ": no bay or goal of that name in this level");
           (*target)["active"] = false;
           // The chain must end (at the goal): bays that lead round in a circle never
           // open. Each bay is walked once: the ends found are kept for the others.
           using Ends = std::set<std::string>;
           Ends& ends = o.kept<Ends>("nextbay ends") ? *o.kept<Ends>("nextbay ends")
                                                     : o.keep("nextbay ends", Ends{});
           std::vector<std::string> walked{n};
           std::set<std::string> on_way{n};
           for (std::string at = next; !at.empty() && !ends.count(at);
                at = next_of(o.find(at), o)) {
             walked.push_back(at);
             if (!on_way.insert(at).second) {
               std::string chain;
               for (const std::string& w : walked) chain += (chain.empty() ? "" : " → ") + w;
               a.fail("next=" + next + ": the bays lead round in a circle (" + chain + ")");
             }
           }
           ends.insert(walked.begin(), walked.end());
         });
       }});
  return true;
}();

// ---- the start --------------------------------------------------------------------

// Where the vehicle starts: a plain marker object "Start" in the level, which the
// scene's start markers ("start_of") are filled from.
const bool start_piece = [] {
  register_piece({"start",
                  {"x", "z", "heading=0:-360..360"},
                  {"y=0:-100..100"},
                  "where the vehicle starts, facing heading (one per level)",
                  [](const PieceArgs& a, LevelOut& out) {
                    if (out.find("Start")) a.fail("a level has one start");
                    out.add("Start", object_at(ground(a), a.num("heading")));
                  }});
  return true;
}();

// ---- hazards ----------------------------------------------------------------------

Json cylinder_hazard(glm::vec3 at, float d, float h, const std::string& mesh,
                     const std::string& material) {
  Json o = object_at(at + glm::vec3(0, h / 2, 0), 0);
  o["tag"] = engine::game_names().hazard_tag;
  o["components"].push_back(collider("cylinder", {d, h, d}));
  o["components"].push_back(renderer(mesh, {d, h, d}, material));
  return o;
}

const bool hazard_pieces = [] {
  register_piece({"cone",
                  {"x", "z"},
                  {"y=0", "name="},
                  "a traffic cone (Enemy)",
                  [](const PieceArgs& a, LevelOut& out) {
                    out.add(out.name(a, "Cone"),
                            cylinder_hazard(ground(a), 0.5f, 0.8f, "cone", "cone"));
                    out.use_material("cone", "#ff7a1a");
                  }});

  register_piece({"cones",
                  {"x1", "z1", "x2", "z2", "n=2"},
                  {"y=0", "name="},
                  "n cones evenly from one end to the other, in a group (Cones/Cone1 …)",
                  [](const PieceArgs& a, LevelOut& out) {
                    const glm::vec2 p(a.num("x1"), a.num("z1")), q(a.num("x2"), a.num("z2"));
                    const int n = a.count("n");
                    if (n < 1) a.fail("n must be at least 1");
                    const std::string group = out.name(a, "Cones");
                    for (int i = 0; i < n; ++i) {
                      // Both ends get a cone: n=3 from x=0 to x=4 gives 0, 2 and 4. A single cone
                      // goes to the first end, which also avoids dividing by n - 1 = 0.
                      const glm::vec2 c =
                          n == 1 ? p : p + (q - p) * (static_cast<float>(i) / (n - 1));
                      out.add(group + "/Cone" + std::to_string(i + 1),
                              cylinder_hazard({c.x, a.num("y"), c.y}, 0.5f, 0.8f, "cone", "cone"));
                    }
                    out.use_material("cone", "#ff7a1a");
                  }});

  register_piece({"barrel",
                  {"x", "z"},
                  {"y=0", "name="},
                  "an oil drum (Enemy)",
                  [](const PieceArgs& a, LevelOut& out) {
                    out.add(out.name(a, "Barrel"),
                            cylinder_hazard(ground(a), 0.6f, 0.9f, "barrel", "drum"));
                    out.use_material("drum", "#2f6fb3");
                  }});

  register_piece({"car",
                  {"x", "z", "heading=0"},
                  {"y=0", "name="},
                  "a parked car (Enemy)",
                  [](const PieceArgs& a, LevelOut& out) {
                    const glm::vec3 size(1.8f, 1.45f, 4.5f);
                    out.add(out.name(a, "ParkedCar"),
                            solid(ground(a) + glm::vec3(0, size.y / 2, 0), a.num("heading"), size,
                                  "sedan", "car", engine::game_names().hazard_tag));
                    out.use_material("car", "#c23b3b");
                  }});

  register_piece(
      {"strip",
       {"x", "z", "heading=0"},
       {"w=3", "l=1", "y=0", "name="},
       "a painted no-go strip (Enemy2 trigger)",
       [](const PieceArgs& a, LevelOut& out) {
         const glm::vec3 size(positive(a, "w"), 0.03f, positive(a, "l"));
         Json o = object_at(ground(a) + glm::vec3(0, 0.02f, 0), a.num("heading"));
         o["tag"] = engine::game_names().hazard_volume_tag;
         // The volume stands up from the paint so a wheel's chassis meets it.
         o["components"].push_back(collider("box", {size.x, 0.6f, size.z}, true, {0, 0.28f, 0}));
         o["components"].push_back(renderer("zebra", size, "strip"));
         out.add(out.name(a, "Strip"), std::move(o));
         out.use_material("strip", "#f0d020");
       }});

  register_piece({"oil",
                  {"x", "z"},
                  {"w=3", "y=0", "name="},
                  "an oil spill (Enemy2 trigger)",
                  [](const PieceArgs& a, LevelOut& out) {
                    const float w = positive(a, "w");
                    Json o = object_at(ground(a) + glm::vec3(0, 0.02f, 0), 0);
                    o["tag"] = engine::game_names().hazard_volume_tag;
                    o["components"].push_back(collider("box", {w, 0.6f, w}, true, {0, 0.28f, 0}));
                    o["components"].push_back(renderer("oil", {w, 0.02f, w}, "oil"));
                    out.add(out.name(a, "OilSpill"), std::move(o));
                    out.use_material("oil", "#141414");
                  }});

  register_piece({"wall",
                  {"x1", "z1", "x2", "z2"},
                  {"h=1", "y=0", "name="},
                  "a solid barrier wall (Enemy3: costs a chance, no tint)",
                  [](const PieceArgs& a, LevelOut& out) {
                    out.add(out.name(a, "Wall"),
                            run(a, line_of(a), 0.4f, positive(a, "h"), "barrier", true, "barrier",
                                engine::game_names().quiet_hazard_tag));
                    out.use_material("barrier", "#d23c2a");
                  }});
  return true;
}();

// ---- the ground: kerbs, fences, ramps, decks, floor sensors ---------------------

const bool ground_pieces = [] {
  register_piece({"kerb",
                  {"x1", "z1", "x2", "z2"},
                  {"h=0.15", "w=0.3", "y=0", "name="},
                  "a kerb run (plain solid; 0.15 m rolls over, taller stops)",
                  [](const PieceArgs& a, LevelOut& out) {
                    out.add(out.name(a, "Kerb"), run(a, line_of(a), positive(a, "w"),
                                                     positive(a, "h"), "kerb", false, "kerb"));
                    out.use_material("kerb", "#d7d4cc");
                  }});

  register_piece({"fence",
                  {"x1", "z1", "x2", "z2"},
                  {"h=1.5", "y=0", "name="},
                  "a fence run: the edge of the world",
                  [](const PieceArgs& a, LevelOut& out) {
                    out.add(out.name(a, "Fence"),
                            run(a, line_of(a), 0.3f, positive(a, "h"), "fence", true, "fence"));
                    out.use_material("fence", "#7d8790");
                  }});

  register_piece(
      {"yard",
       {"x1", "z1", "x2", "z2"},
       {"h=1.5", "name="},
       "a fenced rectangle from corner (x1 z1) to corner (x2 z2): the level's edge",
       [](const PieceArgs& a, LevelOut& out) {
         const float x1 = std::min(a.num("x1"), a.num("x2")),
                     x2 = std::max(a.num("x1"), a.num("x2"));
         const float z1 = std::min(a.num("z1"), a.num("z2")),
                     z2 = std::max(a.num("z1"), a.num("z2"));
         if (x2 - x1 < 1 || z2 - z1 < 1) a.fail("the yard must be at least 1 m each way");
         const std::string n = out.name(a, "Yard");
         const float h = positive(a, "h");
         const glm::vec2 c[4] = {{x1, z1}, {x2, z1}, {x2, z2}, {x1, z2}};
         const char* sides[4] = {"South", "East", "North", "West"};
         for (int i = 0; i < 4; ++i) {
           const glm::vec2 p = c[i], q = c[(i + 1) % 4];
           const glm::vec2 m = (p + q) * 0.5f;
           const float len = glm::length(q - p) + 0.3f;
           out.add(n + "/" + sides[i], solid({m.x, h / 2, m.y}, heading_of(p, q) - 90.0f,
                                             {len, h, 0.3f}, "fence", "fence"));
         }
         out.use_material("fence", "#7d8790");
         // A kerb edges the lot along the foot of the fence, drawn only: the
         // bumper meets the fence before a wheel could reach it, so it has no
         // body and the yard drives exactly as its fence makes it.
         for (int i = 0; i < 4; ++i) {
           const glm::vec2 p = c[i], q = c[(i + 1) % 4];
           const glm::vec2 along = (q - p) / glm::length(q - p);
           glm::vec2 inward{-along.y, along.x};
           const glm::vec2 m = (p + q) * 0.5f;
           if (glm::dot(inward, glm::vec2{(x1 + x2) / 2, (z1 + z2) / 2} - m) < 0) inward = -inward;
           const glm::vec2 at = m + inward * (0.15f + kEdgeKerbWidth / 2);
           // The kerb mesh runs along z, as the heading from p to q does.
           Json kerb = object_at({at.x, kEdgeKerbHeight / 2, at.y}, heading_of(p, q));
           kerb["components"].push_back(renderer(
               "kerb", {kEdgeKerbWidth, kEdgeKerbHeight, glm::length(q - p) - 0.3f}, "yard_kerb"));
           out.add(n + "/Kerb" + sides[i], std::move(kerb));
         }
         out.use_material("yard_kerb", "#b4b1a9");  // plain concrete, not a bay's paint
         // Lamp posts along the sides, just outside the fence (nothing to
         // touch), their arms reaching in over the lot.
         const glm::vec2 mid{(x1 + x2) / 2, (z1 + z2) / 2};
         int lamps = 0;
         for (int i = 0; i < 4; ++i) {
           const glm::vec2 p = c[i], q = c[(i + 1) % 4];
           const float len = glm::length(q - p);
           const int count = std::max(1, static_cast<int>(len / kLampSpacing));
           const glm::vec2 along = (q - p) / len;
           glm::vec2 outward{along.y, -along.x};
           if (glm::dot(outward, (p + q) * 0.5f - mid) < 0) outward = -outward;
           for (int k = 0; k < count; ++k) {
             const glm::vec2 at =
                 p + along * (len * (static_cast<float>(k) + 0.5f) / static_cast<float>(count)) +
                 outward * kLampOut;
             // The mesh's arm reaches along +x: turned to point inwards.
             const float heading = glm::degrees(std::atan2(outward.y, -outward.x));
             Json lamp = object_at({at.x, 0.0f, at.y}, heading);
             lamp["components"].push_back(renderer("lamp_post", {1.6f, 6.1f, 0.4f}, "lamp"));
             out.add(n + "/Lamp" + std::to_string(++lamps), std::move(lamp));
           }
         }
         out.use_material("lamp", "#5d6670");
       }});

  register_piece({"ramp",
                  {"x", "z", "heading=0"},
                  {"l=8", "h=1.5", "w=4", "y=0", "name="},
                  "a ramp rising along heading from y to y+h over its length l, centred on (x z)",
                  [](const PieceArgs& a, LevelOut& out) {
                    const float l = positive(a, "l"), h = positive(a, "h"), w = positive(a, "w");
                    const float heading = a.num("heading");
                    const glm::vec3 base = ground(a);
                    const std::string n = out.name(a, "Ramp");
                    // This object is only drawn and has no collider, so driving rests on the Slope
                    // child.
                    Json o = object_at(base + glm::vec3(0, h / 2, 0), heading);
                    o["components"].push_back(renderer("ramp", {w, h, l}, "ramp"));
                    // The driving surface: a slab whose top runs from the low end to the high one.
                    const float slope = std::atan2(h, l), t = 0.3f;
                    // The slab sits half its thickness back along its own normal from the ramp's
                    // centre, so that its top face, not its middle, passes through that centre.
                    // For h=1.5 and l=8 the slope is about 10.6 degrees and the offset about
                    // -0.147 in y and 0.028 in z. The pitch is negative because the far end has to
                    // rise.
                    Json s = object_at({0, -t / 2 * std::cos(slope), t / 2 * std::sin(slope)}, 0,
                                       -glm::degrees(slope));
                    s["name"] = "Slope";
                    // The slab is as long as the incline, about 8.14 m for l=8 and h=1.5, so its
                    // top starts at y and ends at y+h.
                    s["components"].push_back(collider("box", {w, t, std::sqrt(l * l + h * h)}));
                    o["children"] = Json::array({s});
                    out.add(n, std::move(o));
                    out.use_material("ramp", "#a39a86");
                  }});

  register_piece(
      {"deck",
       {"x1", "z1", "x2", "z2"},
       {"h=1.5", "y=0", "name="},
       "a raised deck from corner to corner, its top at y+h, with a floor sensor on top",
       [](const PieceArgs& a, LevelOut& out) {
         const glm::vec2 p(a.num("x1"), a.num("z1")), q(a.num("x2"), a.num("z2"));
         const glm::vec2 size = glm::abs(q - p), m = (p + q) * 0.5f;
         if (size.x < 1 || size.y < 1) a.fail("the deck must be at least 1 m each way");
         const float h = positive(a, "h");
         Json deck = solid({m.x, a.num("y") + h / 2, m.y}, 0, {size.x, h, size.y}, "box", "deck");
         // A load that falls out of the bed up here lands on the deck, not in
         // the yard's floor sensor: the deck carries one of its own.
         Json sensor = object_at({0, h / 2 + 0.15f, 0}, 0);
         sensor["name"] = "FloorSensor";
         sensor["components"].push_back(collider("box", {size.x, 0.3f, size.y}, true));
         sensor["components"].push_back({{"type", engine::game_names().floor_sensor_type}});
         deck["children"] = Json::array({sensor});
         out.add(out.name(a, "Deck"), std::move(deck));
         out.use_material("deck", "#8e9196");
       }});

  register_piece({"floor",
                  {"x1", "z1", "x2", "z2"},
                  {"y=0", "h=0.3", "name="},
                  "a floor sensor (FloorFail trigger): a load that falls onto it fails the level",
                  [](const PieceArgs& a, LevelOut& out) {
                    const glm::vec2 p(a.num("x1"), a.num("z1")), q(a.num("x2"), a.num("z2"));
                    const glm::vec2 size = glm::abs(q - p), m = (p + q) * 0.5f;
                    if (size.x < 0.1f || size.y < 0.1f) a.fail("the sensor must have an area");
                    const float h = positive(a, "h");
                    Json o = object_at({m.x, a.num("y") + h / 2, m.y}, 0);
                    o["components"].push_back(collider("box", {size.x, h, size.y}, true));
                    o["components"].push_back({{"type", engine::game_names().floor_sensor_type}});
                    out.add(out.name(a, "FloorSensor"), std::move(o));
                  }});
  return true;
}();

}  // namespace

}  // namespace levels
