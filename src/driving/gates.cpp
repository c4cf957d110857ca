/*
 * Makes a row of gates count in order only. A gate's trigger filters for the player's body and
 * reports to the GateRun above it, which compares the gate's order with its own count, closes that
 * gate and opens the next, or the finish after the last. The level piece at the bottom builds each
 * gate and, once the level's lines are read, a single GateRun that lists them. The whole scheme
 * rests on each gate's order being its index in the list plus one.
 */
#include "driving/gates.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/levels/pieces.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"
#include "platform/ui/ui.h"
#include "state/game_names.h"

namespace kerbside {

namespace {

constexpr glm::vec4 kNext{1.0f, 0.82f, 0.1f, 1.0f};  // the gate to drive through now
constexpr glm::vec4 kToCome{0.95f, 0.95f, 0.95f, 1.0f};
constexpr glm::vec4 kPassed{0.25f, 0.75f, 0.35f, 1.0f};

// The gate's volume on or off: its collider, and the DrivingGate the guide looks for.
void open(engine::GameObject& line, bool on) {
  // The cast to the base class matches a collider of any shape.
  for (auto& c : line.components())
    if (dynamic_cast<engine::Collider*>(c.get()) || dynamic_cast<DrivingGate*>(c.get()))
      c->set_enabled(on);
}

// The banner and the stripe on the road hang from the gate, beside its volume.
void paint(engine::GameObject& line, const glm::vec4& colour) {
  // line is the gate's volume, so the painted parts are its siblings, reached through the parent.
  // A volume without a parent is left unpainted.
  engine::GameObject* gate = line.parent();
  if (!gate) return;
  for (auto& child : gate->children())
    if (child->name() == "Banner" || child->name() == "Stripe")
      if (auto* r = child->get<engine::Renderer>()) r->material_instance().color = colour;
}

}  // namespace

void DrivingGate::describe(engine::TypeBuilder<DrivingGate>& t) {
  t.field("order", &DrivingGate::order).check([](DrivingGate& g, engine::LoadContext& ctx) {
    if (g.order < 1) ctx.fail("order counts from 1");
  });
}
KERB_COMPONENT(DrivingGate)

void DrivingGate::on_trigger_enter(engine::GameObject& other) {
  // The collider that enters may be just a part of the vehicle, so the tag is read from the object
  // holding the Rigidbody. Something without a body is ignored.
  if (!other.find_in_parents<engine::Rigidbody>() ||
      !other.find_in_parents<engine::Rigidbody>()->game_object().compare_tag(names::PlayerTag))
    return;
  if (auto* run = game_object().find_in_parents<GateRun>()) run->entered(*this);
}

void GateRun::describe(engine::TypeBuilder<GateRun>& t) {
  t.field("gates", &GateRun::gates)
      .field("label", &GateRun::label)
      .optional()
      .field("finish", &GateRun::finish)
      .check([](GateRun& r, engine::LoadContext& ctx) {
        if (r.gates.empty()) ctx.fail("gates lists no gate");
        for (std::size_t i = 0; i < r.gates.size(); ++i) {
          const auto* g = r.gates[i] ? r.gates[i]->get<DrivingGate>() : nullptr;
          if (!g) ctx.fail("gates[" + std::to_string(i) + "] carries no DrivingGate");
          // start and entered rely on this match: it lets next_ serve both as the number of gates
          // passed and as the index of the gate to open.
          if (g->order != static_cast<int>(i) + 1)
            ctx.fail("gates[" + std::to_string(i) + "] has order " + std::to_string(g->order) +
                     ", not " + std::to_string(i + 1));
        }
        if (r.label && !r.label->get<engine::Text>()) ctx.fail("label has no Text");
      });
}
KERB_COMPONENT(GateRun)

void GateRun::start() {
  next_ = 0;
  for (std::size_t i = 0; i < gates.size(); ++i) {
    open(*gates[i], i == 0);
    paint(*gates[i], i == 0 ? kNext : kToCome);
  }
  // finish is optional: without it the gates are still counted, but nothing opens after the last
  // one.
  if (finish)
    if (auto* c = finish->get<engine::Collider>()) c->set_enabled(false);
  show();
}

void GateRun::on_disable() {
  // The label is reached by pointer and need not sit below this object, so it has to be hidden
  // explicitly.
  if (label) label->set_active(false);
}

void GateRun::entered(const DrivingGate& gate) {
  const int n = static_cast<int>(gates.size());
  // With next_ = 1 only order 2 is accepted. This also stops a gate counting twice when several
  // colliders of one vehicle enter it: the first raises next_, and the others no longer match.
  if (next_ >= n || gate.order != next_ + 1) return;  // not the next one: counts for nothing
  // Taken before the count moves on, while next_ is still the index of the gate just entered.
  engine::GameObject& line = *gates[next_];
  open(line, false);
  paint(line, kPassed);
  ++next_;
  if (next_ < n) {
    open(*gates[next_], true);
    paint(*gates[next_], kNext);
  } else if (finish) {
    if (auto* c = finish->get<engine::Collider>()) c->set_enabled(true);
  }
  engine().log().write("gate " + std::to_string(gate.order) + " of " + std::to_string(n));
  show();
}

void GateRun::show() {
  if (!label) return;
  const int n = static_cast<int>(gates.size());
  // The number shown is the gate to come, one more than those passed. Once next_ reaches n there
  // is none, so the label goes off.
  label->set_active(next_ < n);
  if (auto* text = label->get<engine::Text>())
    text->text = "GATE " + std::to_string(next_ + 1) + " OF " + std::to_string(n);
}

namespace {

using levels::Json;

// passgate X Z [HEADING] [w=7 label=UI/HUD/NextGate]: a gate across the road, driven
// through along HEADING; the gates of a level are taken in the order of their lines.
const bool gate_piece = levels::register_piece(
    {"passgate",
     {"x", "z", "heading=0:-360..360"},
     {"w=7:3..30", "y=0", "label=UI/HUD/NextGate", "name="},
     "a gate to drive through, in the order of the lines (DrivingGate); the flag opens "
     "after the last",
     [](const levels::PieceArgs& a, levels::LevelOut& out) {
       using Names = std::vector<std::string>;
       // The list is kept in out and so is shared by the level's passgate lines; the first line
       // creates it empty.
       Names& names =
           out.kept<Names>("gates") ? *out.kept<Names>("gates") : out.keep("gates", Names{});
       if (a.given("name")) a.fail("gates are named by their order (Gates/Gate1, …)");
       const std::string n = "Gates/Gate" + std::to_string(names.size() + 1);
       const float w = a.num("w");
       Json o = levels::object_at({a.num("x"), a.num("y"), a.num("z")}, a.num("heading"));
       Json kids = Json::array();
       for (int side : {-1, 1}) {
         // With w = 7 the post centres are 3.7 m to each side. The posts are 0.4 m thick, which
         // leaves exactly 7 m between their inner faces.
         Json post = levels::object_at({side * (w / 2 + 0.2f), 1.3f, 0.0f}, 0);
         post["name"] = side < 0 ? "PostLeft" : "PostRight";
         post["components"].push_back(levels::collider("box", {0.4f, 2.6f, 0.4f}));
         post["components"].push_back(levels::renderer("box", {0.4f, 2.6f, 0.4f}, "gatepost"));
         kids.push_back(post);
       }
       Json banner = levels::object_at({0.0f, 2.9f, 0.0f}, 0);
       banner["name"] = "Banner";
       // The extra 0.8 m brings the banner to the outer faces of the posts, and its lower edge at
       // 2.6 m rests on their tops.
       banner["components"].push_back(levels::renderer("box", {w + 0.8f, 0.6f, 0.15f}, "gate"));
       kids.push_back(banner);
       Json stripe = levels::object_at({0.0f, 0.03f, 0.0f}, 0);
       stripe["name"] = "Stripe";
       stripe["components"].push_back(levels::renderer("box", {w, 0.03f, 0.4f}, "gate"));
       kids.push_back(stripe);
       Json line = levels::object_at({0.0f, 1.0f, 0.0f}, 0);
       line["name"] = "Line";
       // Being 0.4 m narrower than the opening, the volume stays 0.2 m clear of each post.
       line["components"].push_back(levels::collider("box", {w - 0.4f, 2.0f, 1.0f}, true));
       line["components"].push_back(
           {{"type", "DrivingGate"}, {"order", static_cast<int>(names.size()) + 1}});
       kids.push_back(line);
       o["children"] = kids;
       out.add(n, std::move(o));
       out.use_material("gate", "#f2f2f2");
       out.use_material("gatepost", "#2b2f36");
       // Added only after the name and order were taken from the list's size: the second line
       // finds one name and becomes Gate2 with order 2.
       names.push_back(n);
       // Only the first passgate line goes on to queue the step below, so its label is the one
       // used and a label on later lines has no effect.
       if (names.size() > 1) return;
       // Once every line is read: the level's one GateRun, on the group.
       const std::string label = a.text("label");
       // The label is captured by value because the step runs after this call has returned. The
       // names are fetched again inside it, since at this point the list holds just the first
       // gate.
       out.later([label](levels::LevelOut& o) {
         Json* group = o.find("Gates");
         const Names* all = o.kept<Names>("gates");
         if (!group || !all) return;
         Json run{{"type", "GateRun"}, {"label", label}, {"gates", Json::array()}};
         for (const std::string& g : *all) run["gates"].push_back(o.path_of(g) + "/Line");
         // Looked up this late so that the finish may come after the gates in the level file.
         // Without one the optional field is left out.
         if (o.find("Finish")) run["finish"] = o.path_of("Finish");
         (*group)["components"].push_back(run);
       });
     }});

}  // namespace

}  // namespace kerbside
