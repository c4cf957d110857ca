// Driving town pieces: the blocks and trees that make the streets, the goal pad
// with a flag tall enough to see over the roofs, and arrows painted on the road
// that point the way to it.
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/game_names.h"
#include "platform/levels/pieces.h"

namespace levels {

namespace {

// The test is written as !(v > 0) rather than v <= 0 so that NaN, which fails every comparison, is
// refused along with zero and negative values.
float positive(const PieceArgs& a, const std::string& name) {
  const float v = a.num(name);
  if (!(v > 0)) a.fail(name + " must be greater than 0");
  return v;
}

// One size goes to both the collider and the mesh, so what is drawn and what is solid keep the
// same extents. The position is the centre of the box, so a caller lifts it by half its height to
// stand it on the ground.
Json solid_box(glm::vec3 centre, float heading, glm::vec3 size, const std::string& mesh,
               const std::string& material) {
  Json o = object_at(centre, heading);
  o["components"].push_back(collider("box", size));
  o["components"].push_back(renderer(mesh, size, material));
  return o;
}

const bool town_pieces = [] {
  register_piece({"building",
                  {"x1", "z1", "x2", "z2"},
                  {"h=12", "y=0", "name="},
                  "a block of flats from corner to corner (a plain solid, no hazard)",
                  [](const PieceArgs& a, LevelOut& out) {
                    const glm::vec2 p(a.num("x1"), a.num("z1")), q(a.num("x2"), a.num("z2"));
                    // The corners may come in any order, since abs drops the sign: (10, 4) and (2,
                    // 20) give a size of 8 by 16 around (6, 12). The y of these vec2s holds the
                    // world's z.
                    const glm::vec2 size = glm::abs(q - p), m = (p + q) * 0.5f;
                    if (size.x < 1 || size.y < 1) a.fail("a building is at least 1 m each way");
                    const float h = positive(a, "h");
                    out.add(out.name(a, "Building"),
                            solid_box({m.x, a.num("y") + h / 2, m.y}, 0, {size.x, h, size.y},
                                      "building", "building"));
                    out.use_material("building", "#c9b9a0");
                  }});

  register_piece({"house",
                  {"x", "z", "heading=0"},
                  {"w=8", "l=10", "h=6", "name="},
                  "a house with a pitched roof, centred on (x z)",
                  [](const PieceArgs& a, LevelOut& out) {
                    // Ordered as x, y, z, so the height sits between width and length although the
                    // options list it last.
                    const glm::vec3 size(positive(a, "w"), positive(a, "h"), positive(a, "l"));
                    out.add(out.name(a, "House"),
                            solid_box({a.num("x"), size.y / 2, a.num("z")}, a.num("heading"), size,
                                      "house", "house"));
                    out.use_material("house", "#d8a27a");
                  }});

  register_piece({"tree",
                  {"x", "z"},
                  {"h=6", "name="},
                  "a tree: only its trunk is solid",
                  [](const PieceArgs& a, LevelOut& out) {
                    const float h = positive(a, "h");
                    Json o = object_at({a.num("x"), h / 2, a.num("z")}, 0);
                    // The trunk's footprint stays 0.5 whatever the height, while the drawn tree
                    // widens with h: at h=6 it is 3.3 across, so most of what is seen can be
                    // driven through.
                    o["components"].push_back(collider("cylinder", {0.5f, h, 0.5f}));
                    o["components"].push_back(renderer("tree", {h * 0.55f, h, h * 0.55f}, "tree"));
                    out.add(out.name(a, "Tree"), std::move(o));
                    out.use_material("tree", "#3f8f3a");
                  }});

  register_piece({"goalpad",
                  {"x", "z"},
                  {"w=6", "y=0", "name="},
                  "the goal: a chequered pad (\"Finish\", named Finish) with a flag on a tall pole",
                  [](const PieceArgs& a, LevelOut& out) {
                    const float w = positive(a, "w"), y = a.num("y");
                    // Named, tagged and painted after the game's goal tag.
                    const std::string& goal = engine::game_names().goal_tag;
                    // An unnamed pad takes the goal tag itself as its name, which is why the next
                    // line has to refuse a second one.
                    const std::string n = a.given("name") ? out.name(a, goal) : goal;
                    if (!a.given("name") && out.find(goal)) a.fail("a second goal needs a name=");
                    // The volume below is 2 high and centred on the object, so raising it by 1
                    // makes it reach from y to y + 2.
                    Json o = object_at({a.num("x"), y + 1.0f, a.num("z")}, 0);
                    // Set whatever the name is, so a pad given its own name still carries the goal
                    // tag.
                    o["tag"] = goal;
                    o["components"].push_back(collider("box", {w, 2.0f, w}, true));
                    // Children are placed relative to the raised parent: taking the 1 back off
                    // puts the pad's centre at y + 0.03, just above the ground.
                    Json pad = object_at({0, 0.03f - 1.0f, 0}, 0);
                    pad["name"] = "Pad";
                    pad["components"].push_back(renderer("goal", {w, 0.05f, w}, goal));
                    // Seen over the cars and the low roofs from across town.
                    Json flag = object_at({-w / 2 - 0.2f, 3.0f, w / 2}, 0);
                    flag["name"] = "Flag";
                    // Centred 3 above a parent that is itself at y + 1, the 8 high flag runs from
                    // y to y + 8. With w=6 it stands at x = -3.2, just outside the pad's edge, and
                    // has no collider.
                    flag["components"].push_back(renderer("flag", {2.4f, 8.0f, 0.15f}, goal));
                    o["children"] = Json::array({pad, flag});
                    out.add(n, std::move(o));
                    out.use_material(goal, "#f5f5f5");
                  }});

  register_piece({"sign",
                  {"x", "z", "heading"},
                  {"name="},
                  "an arrow painted on the road, pointing along heading: the way to the goal",
                  [](const PieceArgs& a, LevelOut& out) {
                    // Raised by 0.03 to lie just over a road at height 0. It gets no collider, so
                    // cars drive across it.
                    Json o = object_at({a.num("x"), 0.03f, a.num("z")}, a.num("heading"));
                    o["components"].push_back(renderer("arrow", {2.2f, 0.03f, 4.5f}, "sign"));
                    out.add(out.name(a, "Sign"), std::move(o));
                    out.use_material("sign", "#ffd21a");
                  }});
  return true;
}();

}  // namespace

}  // namespace levels
