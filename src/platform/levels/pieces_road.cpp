// Cargo course pieces. A course is drawn like a pen on a map: `road` puts the pen
// down at the start, and every `straight`, `bend` and `bridge` lays road from where
// the last one ended. Each stretch of road is edged by ditches: trigger volumes
// tagged "Box" with a FloorFail, so a load that lands in one is lost and a truck
// that runs into one (Player1 meets a "Box" trigger) fails the level. The road
// itself and the grass round it are solid floor sensors, since a load that touches
// either has fallen off.
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/game_names.h"
#include "platform/levels/pieces.h"

namespace levels {

namespace {

constexpr float kRoadTop = 0.1f;      // the flat road's surface above the grass
constexpr float kVerge = 0.4f;        // grass between the road's edge and the ditch
constexpr float kDitchWidth = 6.0f;   // wide enough that nothing lands beyond it
constexpr float kWaterWidth = 10.0f;  // under a bridge
constexpr float kBendStep = 7.5f;     // degrees of heading per stretch of a bend
constexpr float kMargin = 25.0f;      // grass round the course, inside the fence
constexpr float kCabReach = 8.0f;     // the finish's volume reaches the cab beyond its zone

glm::vec2 forward(float heading) {
  return {std::sin(glm::radians(heading)), std::cos(glm::radians(heading))};
}
glm::vec2 right(float heading) {
  return {std::cos(glm::radians(heading)), -std::sin(glm::radians(heading))};
}

// Where the next stretch starts: position, heading (degrees, 0 = +z, 90 = +x),
// road width and surface height, and the box the course has covered so far.
struct Pen {
  glm::vec2 at{0.0f};
  float heading = 0.0f, width = 10.0f, y = kRoadTop;
  int stretches = 0, ditches = 0, bridges = 0, bumps = 0, checkpoints = 0, gates = 0;
  int finishes = 0, points = 0, limits = 0;
  glm::vec2 lo{1e9f}, hi{-1e9f};

  void cover(glm::vec2 p, float reach) {
    lo = glm::min(lo, p - glm::vec2(reach));
    hi = glm::max(hi, p + glm::vec2(reach));
  }
};

// The level's pen, kept with the level being built; `road` puts it down.
constexpr const char* kPen = "road pen";

bool has_road(LevelOut& out) {
  return out.kept<Pen>(kPen) != nullptr;
}

// The road stays inside the world, as every number on a line does.
void keep_inside(const PieceArgs& a, const Pen& pen) {
  if (std::abs(pen.at.x) > PieceArgs::kMaxReach || std::abs(pen.at.y) > PieceArgs::kMaxReach)
    a.fail("the road would leave the world (" +
           std::to_string(static_cast<int>(PieceArgs::kMaxReach)) + " m from its centre)");
}

Pen& pen_of(const PieceArgs& a, LevelOut& out) {
  Pen* pen = out.kept<Pen>(kPen);
  if (!pen) a.fail("needs a `road X Z HEADING` line before it");
  return *pen;
}

// The first of a kind keeps the plain name (Road, DitchLeft, Checkpoint), which
// tests and the checkpoint's links refer to; later ones are numbered.
std::string numbered(const std::string& base, int n) {
  return n <= 1 ? base : base + std::to_string(n);
}

std::string name_or(const PieceArgs& a, LevelOut& out, const std::string& base, int n) {
  return a.given("name") ? out.name(a, base) : numbered(base, n);
}

float width_of(const PieceArgs& a, const Pen& pen) {
  if (!a.given("w")) return pen.width;
  const float w = a.num("w");
  if (w < 3.0f || w > 30.0f) a.fail("w must be from 3 to 30 m");
  return w;
}

glm::vec3 at3(glm::vec2 p, float y) {
  return {p.x, y, p.y};
}

Json floor_sensor(Json o) {
  o["components"].push_back({{"type", engine::game_names().floor_sensor_type}});
  return o;
}

// A point on the middle of the road where the pen is now: the HUD's arrow follows
// these from one to the next instead of pointing across the grass at the finish.
void mark_course(LevelOut& out, Pen& pen) {
  Json o = object_at(at3(pen.at, pen.y), pen.heading);
  o["components"].push_back({{"type", "CoursePoint"}, {"order", pen.points}});
  out.add("Course/Point" + std::to_string(++pen.points), std::move(o));
}

// A stretch of road of `length` along `heading` from `from`, its surface rising
// from y0 to y1; `extend` lengthens it at both ends so the stretches of a bend
// close up on the outside. Flat road stands on the grass as a slab; raised road
// is an embankment down to the grass.
void lay_surface(LevelOut& out, const std::string& name, glm::vec2 from, float heading,
                 float length, float w, float y0, float y1, float extend,
                 const std::string& material) {
  const glm::vec2 mid = from + forward(heading) * (length / 2);
  if (y0 == y1) {
    const float h = std::max(y0, kRoadTop);
    Json o = object_at(at3(mid, h / 2), heading);
    const glm::vec3 size(w, h, length + 2 * extend);
    o["components"].push_back(collider("box", size));
    o["components"].push_back(renderer("box", size, material));
    out.add(name, floor_sensor(o));
    return;
  }
  // A slope: a slab whose top runs from y0 to y1, its upper edges meeting the flat
  // road at both ends.
  const float t = 0.3f, run = std::sqrt(length * length + (y1 - y0) * (y1 - y0));
  const float pitch = std::atan2(y1 - y0, length);
  const glm::vec3 centre = at3(mid, (y0 + y1) / 2) - glm::vec3(0, t / 2 * std::cos(pitch), 0) +
                           at3(forward(heading) * (t / 2 * std::sin(pitch)), 0);
  Json o = object_at(centre, heading, -glm::degrees(pitch));
  const glm::vec3 size(w, t, run + 2 * extend);
  o["components"].push_back(collider("box", size));
  o["components"].push_back(renderer("box", size, material));
  out.add(name, floor_sensor(o));
  // The embankment under the slab, so the slope stands on the grass.
  const float low = std::min(y0, y1) - t;
  if (low > 0.05f) {
    Json fill = object_at(at3(mid, low / 2), heading);
    fill["components"].push_back(collider("box", {w, low, length}));
    fill["components"].push_back(renderer("box", {w, low, length}, material));
    out.add(name + "Bank", floor_sensor(fill));
  }
}

// Ditches both sides of a stretch: `outer_extend` lengthens the one on the outside
// of a bend (`turn` > 0 turns right, so the outside is the left).
void lay_ditches(LevelOut& out, Pen& pen, glm::vec2 from, float heading, float length, float w,
                 float top, float ditch_width, float turn, const std::string& material) {
  const glm::vec2 mid = from + forward(heading) * (length / 2);
  ++pen.ditches;
  for (int side : {-1, 1}) {
    const float off = w / 2 + kVerge + ditch_width / 2;
    const glm::vec2 c = mid + right(heading) * (side * off);
    const bool outside = (turn > 0 && side < 0) || (turn < 0 && side > 0);
    const float extend =
        outside ? (w / 2 + kVerge + ditch_width) * std::tan(glm::radians(std::abs(turn) / 2)) : 0;
    // From below the grass to well above the road, so a truck that leaves a raised
    // stretch is caught on its way down.
    const float bottom = -0.5f, high = std::max(top, kRoadTop) + 2.5f;
    Json o = object_at(at3(c, 0.0f), heading);
    o["tag"] = engine::game_names().load_tag;
    o["components"].push_back(collider("box", {ditch_width, high - bottom, length + 2 * extend},
                                       true, {0, (high + bottom) / 2, 0}));
    o["components"].push_back(
        renderer("plane", {ditch_width, 1.0f, length + 2 * extend}, material));
    o["position"][1] = 0.02;
    out.add(numbered(side < 0 ? "DitchLeft" : "DitchRight", pen.ditches), floor_sensor(o));
    pen.cover(c, ditch_width / 2 + length / 2 + extend);
  }
}

// Speed bumps across the road: a low hump the wheels ride over (its top stays a
// kerb's height above the road) that shakes the load. Like the road, a floor
// sensor: a load that touches it has fallen.
void lay_bump(LevelOut& out, Pen& pen, glm::vec2 at, float heading, float w, float top,
              float slant) {
  ++pen.bumps;
  const glm::vec3 size(w / std::cos(glm::radians(slant)), top, 1.2f);
  Json o = object_at(at3(at, top / 2), heading + slant);
  o["components"].push_back(collider("box", size));
  o["components"].push_back(renderer("box", size, "bump"));
  out.add(numbered("Bump", pen.bumps), floor_sensor(o));
  out.use_material("bump", "#f2cc33");
}

float bump_height(const PieceArgs& a, const std::string& name) {
  const float h = a.num(name);
  if (h <= kRoadTop || h > kRoadTop + 0.16f)
    a.fail(name + " must be above the road and at most a kerb's height over it");
  return h;
}

void lay_straight(LevelOut& out, Pen& pen, const std::string& name, float length, float w,
                  float rise, const std::string& material, float ditch_width,
                  const std::string& ditch_material) {
  const float y0 = pen.y, y1 = pen.y + rise;
  if (rise == 0) {
    lay_surface(out, name, pen.at, pen.heading, length, w, y0, y1, 0.0f, material);
  } else {
    // A climb eases in and out (half a cosine) in short slabs, so no joint bends
    // the road more than a truck's overhang can clear.
    const int n = std::max(6, static_cast<int>(std::ceil(length / 2.0f)));
    auto height = [&](int i) {
      return y0 + rise * (1 - std::cos(3.14159265f * static_cast<float>(i) / n)) / 2;
    };
    for (int i = 0; i < n; ++i)
      lay_surface(out, i == 0 ? name : name + "-" + std::to_string(i + 1),
                  pen.at + forward(pen.heading) * (length * i / n), pen.heading, length / n, w,
                  height(i), height(i + 1), 0.0f, material);
  }
  lay_ditches(out, pen, pen.at, pen.heading, length, w, std::max(y0, y1), ditch_width, 0.0f,
              ditch_material);
  pen.cover(pen.at, w);
  pen.at += forward(pen.heading) * length;
  pen.cover(pen.at, w);
  pen.y = y1;
  mark_course(out, pen);
}

float positive(const PieceArgs& a, const std::string& name) {
  const float v = a.num(name);
  if (!(v > 0)) a.fail(name + " must be greater than 0");
  return v;
}

// The grass under the whole course and a fence round it: the edge of the world.
void lay_ground(LevelOut& out, const Pen& pen) {
  const glm::vec2 lo = pen.lo - glm::vec2(kMargin), hi = pen.hi + glm::vec2(kMargin);
  const glm::vec2 size = hi - lo, mid = (lo + hi) * 0.5f;
  Json g = object_at({mid.x, -0.5f, mid.y}, 0);
  g["components"].push_back(collider("box", {size.x, 1.0f, size.y}));
  g["components"].push_back(renderer("box", {size.x, 1.0f, size.y}, "ground"));
  out.add("Ground", floor_sensor(g));
  const glm::vec2 c[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
  const char* sides[4] = {"South", "East", "North", "West"};
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 p = c[i], q = c[(i + 1) % 4], m = (p + q) * 0.5f;
    const glm::vec3 s(glm::length(q - p) + 0.3f, 1.5f, 0.3f);
    Json f = object_at({m.x, 0.75f, m.y}, heading_of(p, q) - 90.0f);
    f["components"].push_back(collider("box", s));
    f["components"].push_back(renderer("fence", s, "fence"));
    out.add(std::string("Fence/") + sides[i], std::move(f));
  }
  out.use_material("fence", "#7d8790");
  out.use_material("ground", "#4f8a3a");
}

// An unloading zone's painted floor and its four lines (Lines/Left, Right, Back and
// Front, which its BayLines turns green side by side), w by l, for the children of
// its volume object standing `lift` metres above the road.
Json zone_paint(float w, float l, float lift) {
  Json mark = object_at({0, 0.02f - lift, 0}, 0);
  mark["name"] = "Marking";
  mark["components"].push_back(renderer("box", {w, 0.02f, l}, "finish"));
  Json lines = object_at({0, 0.04f - lift, 0}, 0);
  lines["name"] = "Lines";
  lines["children"] = Json::array();
  constexpr float t = 0.2f;
  const struct {
    const char* name;
    glm::vec3 at, size;
  } sides[] = {{"Left", {w / 2 - t / 2, 0, 0}, {t, 0.02f, l}},
               {"Right", {-w / 2 + t / 2, 0, 0}, {t, 0.02f, l}},
               {"Back", {0, 0, l / 2 - t / 2}, {w, 0.02f, t}},
               {"Front", {0, 0, -l / 2 + t / 2}, {w, 0.02f, t}}};
  for (const auto& side : sides) {
    Json line = object_at(side.at, 0);
    line["name"] = side.name;
    line["components"].push_back(renderer("box", side.size, "bayline"));
    lines["children"].push_back(std::move(line));
  }
  return Json::array({mark, lines});
}

// An unloading zone's goal object at `at` (lifted `lift` over the road), w by l: the
// "Finish" volume, off until the trailer stands parked in the lines (`way` as a
// ParkingSpot reads it; 0 either way round), reaching its cab's length beyond the
// zone (`cab` metres along the object's axis), and its paint.
Json unloading_zone(glm::vec3 at, float heading, float w, float l, float lift, float cab, int way) {
  Json o = object_at(at, heading);
  o["tag"] = engine::game_names().goal_tag;
  Json volume = collider("box", {w, 2.4f, l + std::abs(cab) * 2}, true, {0, 0, cab});
  volume["enabled"] = false;
  o["components"].push_back(std::move(volume));
  Json spot = {{"type", "ParkingSpot"},
               {"center", Json::array({0.0, -lift, 0.0})},
               {"w", w},
               {"l", l},
               {"speed", 0.5},
               {"trailer", true}};
  if (way != 0) spot["way"] = way;
  o["components"].push_back(std::move(spot));
  o["components"].push_back({{"type", engine::game_names().bay_lines_type}});
  o["children"] = zone_paint(w, l, lift);
  return o;
}

const bool road_pieces = [] {
  register_piece(
      {"road",
       {"x", "z", "heading=0:-360..360"},
       {"w=10", "name="},
       "starts a cargo course here (the pen); the grass, its fence and a stop behind the "
       "start come with it",
       [](const PieceArgs& a, LevelOut& out) {
         if (has_road(out)) a.fail("a level has one road");
         Pen pen;
         pen.at = {a.num("x"), a.num("z")};
         pen.heading = a.num("heading");
         pen.width = width_of(a, pen);
         // A stop across the road's start: backing off the end goes nowhere.
         const glm::vec3 size(pen.width + 2 * kVerge, 1.2f, 0.4f);
         Json stop = object_at(at3(pen.at - forward(pen.heading) * 0.2f, 0.6f), pen.heading);
         stop["components"].push_back(collider("box", size));
         stop["components"].push_back(renderer("barrier", size, "barrier"));
         out.add("EndStop", std::move(stop));
         out.use_material("barrier", "#d23c2a");
         out.use_material("road", "#3a3a3e");
         out.use_material("ditch", "#2d6fa8");
         pen.cover(pen.at, pen.width);
         mark_course(out, pen);
         out.keep(kPen, pen);
         out.later([](LevelOut& o) { lay_ground(o, *o.kept<Pen>(kPen)); });
       }});

  register_piece(
      {"straight",
       {"length:0.5..2000"},
       {"w=", "rise=0:-200..200", "bumps=0:0..100", "bump_h=0.2", "slant=0:-60..60", "name="},
       "road straight on from the pen; rise= climbs (or drops) over its length; "
       "bumps= puts that many speed bumps evenly along it",
       [](const PieceArgs& a, LevelOut& out) {
         Pen& pen = pen_of(a, out);
         const float length = positive(a, "length"), w = width_of(a, pen);
         const float rise = a.num("rise");
         if (std::abs(rise) > length * 0.1f) a.fail("rise is steeper than 1 in 10");
         if (pen.y + rise < kRoadTop - 1e-4f) a.fail("the road would go below the grass");
         const int n = a.count("bumps");
         if (n > 0 && rise != 0) a.fail("bumps go on level road");
         const glm::vec2 start = pen.at;
         const float heading = pen.heading;
         ++pen.stretches;
         lay_straight(out, pen, name_or(a, out, "Road", pen.stretches), length, w, rise, "road",
                      kDitchWidth, "ditch");
         keep_inside(a, pen);
         for (int i = 0; i < n; ++i)
           lay_bump(out, pen, start + forward(heading) * (length * (i + 0.5f) / n), heading, w,
                    bump_height(a, "bump_h"), a.num("slant"));
       }});

  register_piece({"bend",
                  {"angle:-180..180"},
                  {"r=20:3..2000", "w=", "name="},
                  "road turning by angle degrees (> 0 right, < 0 left) on a curve of radius r",
                  [](const PieceArgs& a, LevelOut& out) {
                    Pen& pen = pen_of(a, out);
                    const float angle = a.num("angle"), r = a.num("r"), w = width_of(a, pen);
                    if (angle == 0) a.fail("angle must not be 0: a bend turns (-180 to 180)");
                    if (r < w) a.fail("r must be at least the road's width");
                    const int n = static_cast<int>(std::ceil(std::abs(angle) / kBendStep));
                    const float step = angle / n;
                    const float chord = 2 * r * std::sin(glm::radians(std::abs(step) / 2));
                    const float extend = w / 2 * std::tan(glm::radians(std::abs(step) / 2));
                    for (int i = 0; i < n; ++i) {
                      const float h = pen.heading + step / 2;
                      ++pen.stretches;
                      lay_surface(out, numbered("Road", pen.stretches), pen.at, h, chord, w, pen.y,
                                  pen.y, extend, "road");
                      lay_ditches(out, pen, pen.at, h, chord, w, pen.y, kDitchWidth, step, "ditch");
                      pen.at += forward(h) * chord;
                      pen.heading += step;
                      pen.cover(pen.at, w);
                      mark_course(out, pen);
                    }
                    keep_inside(a, pen);
                  }});

  register_piece(
      {"bridge",
       {"length:0.5..2000"},
       {"w=4.5", "name="},
       "a narrow bridge straight on over water (Bridge, its rails only for show)",
       [](const PieceArgs& a, LevelOut& out) {
         Pen& pen = pen_of(a, out);
         const float length = positive(a, "length"), w = width_of(a, pen);
         ++pen.bridges;
         const glm::vec2 start = pen.at;
         const float heading = pen.heading;
         lay_straight(out, pen, name_or(a, out, "Bridge", pen.bridges), length, w, 0, "bridge",
                      kWaterWidth, "ditch");
         keep_inside(a, pen);
         for (int side : {-1, 1}) {
           const glm::vec2 c =
               start + forward(heading) * (length / 2) + right(heading) * (side * (w / 2 + 0.15f));
           Json rail = object_at(at3(c, pen.y + 0.45f), heading - 90.0f);
           rail["components"].push_back(renderer("fence", {length, 0.9f, 0.1f}, "rail"));
           out.add(numbered("Bridge", pen.bridges) + "Rail" + (side < 0 ? "Left" : "Right"), rail);
         }
         out.use_material("bridge", "#a8a59e");
         out.use_material("rail", "#e8e2d0");
       }});

  register_piece({"bump",
                  {},
                  {"h=0.2", "slant=0:-60..60", "ahead=0:-2000..2000", "name="},
                  "a speed bump across the road, ahead= metres on from the pen (which stays)",
                  [](const PieceArgs& a, LevelOut& out) {
                    Pen& pen = pen_of(a, out);
                    const float h = bump_height(a, "h");
                    lay_bump(out, pen, pen.at + forward(pen.heading) * a.num("ahead"), pen.heading,
                             pen.width, h, a.num("slant"));
                  }});

  register_piece(
      {"gate",
       {},
       {"w=4", "name="},
       "a narrow gate across the road at the pen: walls either side of an opening w wide",
       [](const PieceArgs& a, LevelOut& out) {
         Pen& pen = pen_of(a, out);
         const float gap = positive(a, "w");
         if (gap + 1.0f > pen.width)
           a.fail("the opening must be at least 1 m narrower than the road");
         ++pen.gates;
         const std::string n = name_or(a, out, "Gate", pen.gates);
         const float outer = pen.width / 2 + kVerge + 1.0f, len = outer - gap / 2;
         for (int side : {-1, 1}) {
           const glm::vec2 c = pen.at + right(pen.heading) * (side * (gap / 2 + len / 2));
           const glm::vec3 size(len, 2.0f, 0.5f);
           Json o = object_at(at3(c, pen.y + 1.0f), pen.heading);
           o["components"].push_back(collider("box", size));
           o["components"].push_back(renderer("barrier", size, "barrier"));
           out.add(n + "/" + (side < 0 ? "Left" : "Right"), std::move(o));
         }
       }});

  register_piece(
      {"checkpoint",
       {},
       {"l=24:12..500", "name="},
       "a checkpoint at the pen (ContainerTrueFalse): its arm, 4 m on, is solid while down "
       "and lifts while the truck is in the l-metre volume",
       [](const PieceArgs& a, LevelOut& out) {
         Pen& pen = pen_of(a, out);
         const float l = a.num("l");
         if (l < 12)
           a.fail("l must be at least 12 m so the trailer is through before the arm drops");
         ++pen.checkpoints;
         const std::string n = name_or(a, out, "Checkpoint", pen.checkpoints);
         const float w = pen.width, h = pen.heading;
         Json o = object_at(at3(pen.at + forward(h) * (l / 2), pen.y), h);
         o["components"].push_back(collider("box", {w, 4.0f, l}, true, {0, 2.0f, 0}));
         o["components"].push_back(
             {{"type", engine::game_names().checkpoint_type},
              {engine::game_names().checkpoint_closed_field, out.path_of(n + "/BarrierDown")},
              {engine::game_names().checkpoint_open_field, out.path_of(n + "/BarrierUp")}});
         out.add(n, std::move(o));
         // Children sit in the checkpoint's frame: its centre, facing along the road.
         const float arm_z = 4.0f - l / 2;
         Json booth = object_at({w / 2 + 1.6f, 1.25f, arm_z}, 0);
         booth["components"].push_back(collider("box", {2.0f, 2.5f, 2.0f}));
         booth["components"].push_back(renderer("box", {2.0f, 2.5f, 2.0f}, "booth"));
         out.add(n + "/Booth", std::move(booth));
         Json down = object_at({0, 1.1f, arm_z}, 0);
         down["components"].push_back(collider("box", {w, 0.25f, 0.25f}));
         down["components"].push_back(renderer("box", {w, 0.25f, 0.25f}, "barrier"));
         out.add(n + "/BarrierDown", std::move(down));
         Json up = object_at({w / 2 + 0.4f, 1.1f + w / 2, arm_z}, 0);
         up["rotation"] = Json::array({0, 0, 90});
         up["active"] = false;
         up["components"].push_back(renderer("box", {w, 0.25f, 0.25f}, "barrier"));
         out.add(n + "/BarrierUp", std::move(up));
         out.use_material("booth", "#a8a59e");
         out.use_material("barrier", "#d23c2a");
       }});

  // A speed limit over the road straight ahead (a depot yard): the truck's engine
  // pulls no faster than kmh inside it. Round signs stand either side where it
  // begins; the pen stays where it is.
  register_piece(
      {"limit",
       {"kmh:3..120"},
       {"l=50:2..2000", "name="},
       "a speed limit of kmh over the next l metres of road straight on from the pen "
       "(SpeedLimit), signs either side at its start; the pen stays",
       [](const PieceArgs& a, LevelOut& out) {
         Pen& pen = pen_of(a, out);
         const float l = a.num("l"), h = pen.heading;
         const std::string n =
             a.given("name") ? out.name(a, "Limit") : numbered("Limit", ++pen.limits);
         // Across the road and its verges: the truck's middle is inside wherever it
         // is still on the road.
         const float across = pen.width + 2 * kVerge;
         Json o = object_at(at3(pen.at + forward(h) * (l / 2), pen.y), h);
         o["components"].push_back(
             {{"type", "SpeedLimit"}, {"w", across}, {"l", l}, {"speed", a.num("kmh") / 3.6}});
         out.add(n, std::move(o));
         for (int side : {-1, 1}) {
           const glm::vec2 c = pen.at + right(h) * (side * (pen.width / 2 + 0.3f));
           const std::string s = n + (side < 0 ? "SignLeft" : "SignRight");
           Json post = object_at(at3(c, pen.y + 1.1f), h);
           post["components"].push_back(renderer("box", {0.1f, 2.2f, 0.1f}, "signpost"));
           out.add(s + "Post", std::move(post));
           Json ring = object_at(at3(c, pen.y + 2.4f), h);
           ring["components"].push_back(renderer("box", {0.9f, 0.9f, 0.06f}, "limitring"));
           out.add(s, std::move(ring));
           Json face = object_at(at3(c - forward(h) * 0.04f, pen.y + 2.4f), h);
           face["components"].push_back(renderer("box", {0.6f, 0.6f, 0.02f}, "limitface"));
           out.add(s + "Face", std::move(face));
         }
         out.use_material("signpost", "#8a8f96");
         out.use_material("limitring", "#d23c2a");
         out.use_material("limitface", "#f2f2f2");
       }});

  // The finish is an unloading zone on the road: the trailer parks in its lines
  // (ParkingSpot, the trailer's footprint inside, stopped). Its "Finish" volume
  // covers the zone and the cab's length beyond it, and is on only while the
  // trailer stands parked, so the truck's cab inside it completes the level.
  register_piece(
      {"finish",
       {},
       {"l=14:4..60", "name="},
       "the unloading zone on the road (\"Finish\"), l m long, flags either side: "
       "the trailer parks in its lines, stopped; the pen stays, so lay road on "
       "under it and the cab beyond it",
       [](const PieceArgs& a, LevelOut& out) {
         Pen& pen = pen_of(a, out);
         const float l = a.num("l"), w = pen.width, h = pen.heading;
         ++pen.finishes;
         const std::string n =
             name_or(a, out, engine::game_names().goal_tag, pen.finishes);  // named after its tag
         const glm::vec2 c = pen.at + forward(h) * (l / 2);
         const float lift = 1.1f, beyond = kCabReach;
         const float zone_w = w - 1.0f;
         Json o = unloading_zone(at3(c, pen.y + lift), h, zone_w, l, lift, beyond / 2, 0);
         out.add(n, std::move(o));
         for (int side : {-1, 1}) {
           Json f = object_at(at3(c + right(h) * (side * (w / 2 + 0.3f)), pen.y + 2.0f), h - 90.0f);
           f["components"].push_back(renderer("flag", {1.2f, 4.0f, 0.1f}, "flag"));
           out.add(n + (side < 0 ? "FlagLeft" : "FlagRight"), std::move(f));
         }
         out.use_material("finish", "#33e64d");
         out.use_material("bayline", "#f2f2f2");
         out.use_material("flag", "#ffffff");
       }});
  // A loading dock beside the road: a bay the trailer is backed into, walls either
  // side and at its back, its axis along the road `offset` metres to the right of
  // the pen's middle line (< 0: left), its back wall `at` metres on from the pen and
  // its open end l metres further on, so the truck drives past it and backs in. The
  // trailer must stand in its lines tail first, stopped; the "Finish" volume
  // reaches out of the open end over the cab. The pen stays: lay the yard's wide
  // road under it.
  register_piece(
      {"dock",
       {"offset:-30..30"},
       {"at=2:-100..500", "w=4:3..8", "l=12:9..30", "name="},
       "a loading dock (\"Finish\") beside the road to back the trailer into, offset m "
       "right of the pen (< 0: left), its back wall at= m on and its open end l m further; "
       "the pen stays",
       [](const PieceArgs& a, LevelOut& out) {
         Pen& pen = pen_of(a, out);
         const float w = a.num("w"), l = a.num("l"), y = pen.y;
         const float h = pen.heading + 180.0f;  // from the open end to the back wall
         const glm::vec2 c = pen.at + forward(pen.heading) * (a.num("at") + l / 2) +
                             right(pen.heading) * a.num("offset");
         const std::string n = a.given("name") ? out.name(a, "Dock") : "Dock";
         const float lift = 1.1f, beyond = kCabReach;
         Json o = unloading_zone(at3(c, y + lift), h, w, l, lift, -beyond / 2, -1);
         out.add(n, std::move(o));
         // The walls: plain concrete, solid; the trailer scrapes them, nothing breaks.
         constexpr float wall = 0.4f, tall = 1.4f;
         const glm::vec2 fwd = forward(h), rt = right(h);
         for (int side : {-1, 1}) {
           const glm::vec2 m = c + rt * (side * (w / 2 + wall / 2));
           Json s = object_at(at3(m, y + tall / 2), h);
           s["components"].push_back(collider("box", {wall, tall, l}));
           s["components"].push_back(renderer("box", {wall, tall, l}, "dockwall"));
           out.add(n + (side < 0 ? "WallLeft" : "WallRight"), std::move(s));
         }
         Json back = object_at(at3(c + fwd * (l / 2 + wall / 2), y + tall / 2), h);
         back["components"].push_back(collider("box", {w + 2 * wall, tall, wall}));
         back["components"].push_back(renderer("box", {w + 2 * wall, tall, wall}, "dockwall"));
         out.add(n + "WallBack", std::move(back));
         out.use_material("dockwall", "#b9b4aa");
         out.use_material("finish", "#33e64d");
         out.use_material("bayline", "#f2f2f2");
       }});
  return true;
}();

}  // namespace

}  // namespace levels
