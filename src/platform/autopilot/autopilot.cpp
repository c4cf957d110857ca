#include "platform/autopilot/autopilot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>

#include "platform/autopilot/course.h"
#include "platform/autopilot/path_follower.h"
#include "platform/autopilot/planner.h"
#include "platform/autopilot/terrain_map.h"
#include "platform/autopilot/vehicle_model.h"
#include "platform/core/game_names.h"
#include "platform/core/moving.h"
#include "platform/core/registry.h"
#include "platform/core/self_drive.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"

namespace engine::autopilot {

namespace {

constexpr float kMapReach = 250.0f;  // m around the vehicle the map covers
constexpr double kStuckSeconds = 3.0;
constexpr double kRetrySeconds = 1.0;
// Expansions of the search a frame may do: planning takes frames, never stalls
// one (a few milliseconds), and counted in expansions the drive is the same on
// every machine. The vehicle stands braked meanwhile.
constexpr int kExpansionsPerFrame = 300;
// Cells of the terrain map a frame may build (a few milliseconds' worth): the
// map of a large level takes a few frames, the vehicle braked meanwhile.
constexpr long kMapCellsPerFrame = 500000;
constexpr long kWhole = std::numeric_limits<long>::max();
// Planning starts from a standstill, so the plan starts where the vehicle is.
constexpr float kStillSpeed = 0.3f;  // m/s
// Searches tried in turn: forwards only first (a small search, and no shunting
// where none is needed), then with reversing, then closer to things.
struct Attempt {
  Margins margins;
  bool reverse;
  int budget;  // expansions
};
constexpr Attempt kAttempts[] = {{{0.15f, 0.35f}, false, 25000},
                                 {{0.15f, 0.35f}, true, 80000},
                                 {{0.08f, 0.2f}, true, 40000},
                                 {{0.03f, 0.08f}, true, 40000}};

// The scene's level controller: the component type with both result flags.
struct Outcome {
  const StaticInfo* completed = nullptr;
  const StaticInfo* failed = nullptr;
  // Without a controller both pointers stay null and this is false, so a run then ends by time or
  // by a change of scene.
  bool is(const StaticInfo* s) const { return s && s->get() == "true"; }
};

Outcome find_outcome(Scene& scene) {
  Outcome out;
  scene.visit([&](GameObject& o) {
    // The visit has no early end, so this skips the remaining objects and keeps the first match.
    if (out.completed) return;
    for (auto& c : o.components()) {
      const TypeInfo* t = c->type();
      if (!t) continue;
      const StaticInfo* done = t->static_field("iscompleted");
      const StaticInfo* lost = t->static_field("isFailed");
      if (done && lost) {
        out.completed = done;
        out.failed = lost;
        return;
      }
    }
  });
  return out;
}

// Loads standing on the vehicle (or its trailer) when it sets off.
struct Rider {
  GameObject* object;
  float height;  // above the ground under it
};

// Where a load can ride: the vehicle's box and its trailer's, where they are now.
struct Deck {
  const Footprint* fp;
  Pose at;
};

std::vector<Deck> decks(const GameObject& vehicle, const VehicleModel& model, const Footprint& fp,
                        const Footprint* trailer_fp) {
  std::vector<Deck> out{{&fp, pose_of(vehicle, model)}};
  if (trailer_fp && model.trailer.present) {
    // pose_of() takes a VehicleModel, so a blank one carries the trailer's reference offset. The
    // decks point at the footprints passed in, which must outlive them, and hold poses that are
    // stale once the vehicle moves.
    VehicleModel t;
    t.ref_z = model.trailer.ref_z;
    out.push_back({trailer_fp, pose_of(*model.trailer.object, t)});
  }
  return out;
}

bool over(const std::vector<Deck>& ds, const glm::vec3& at, float slack) {
  for (const Deck& d : ds) {
    // The offset is turned into the deck's own axes, so the box test holds at any heading. Height
    // is left to the callers.
    const glm::vec2 rel = glm::vec2(at.x, at.z) - d.at.pos();
    const float along = glm::dot(rel, d.at.forward()), side = glm::dot(rel, d.at.side());
    if (along >= -d.fp->rear() - slack && along <= d.fp->front() + slack &&
        std::abs(side) <= d.fp->half_width() + slack)
      return true;
  }
  return false;
}

std::vector<Rider> riders_on(Scene& scene, const std::vector<Deck>& ds, const TerrainMap& map) {
  std::vector<Rider> out;
  scene.visit([&](GameObject& o) {
    if (!o.active() || o.tag() != game_names().load_tag) return;
    auto* rb = o.get<Rigidbody>();
    if (!rb || rb->kinematic) return;
    const glm::vec3 at = o.position();
    const float h = at.y - map.height({at.x, at.z});
    if (over(ds, at, 0.3f) && h > 0.4f) out.push_back({&o, h});
  });
  return out;
}

bool still_aboard(const Rider& r, const std::vector<Deck>& ds, const TerrainMap& map) {
  if (!r.object->active()) return false;
  const glm::vec3 at = r.object->position();
  // A load that set off 1.0 m above the ground must still be more than 0.6 m above it, so one that
  // has settled lower in the bed counts as aboard and one that fell off does not.
  return over(ds, at, 0.2f) && at.y - map.height({at.x, at.z}) > 0.6f * r.height;
}

// What the map is built from; when it changes the map is built again.
std::vector<std::pair<const GameObject*, glm::vec3>> map_key(const Course& c) {
  std::vector<std::pair<const GameObject*, glm::vec3>> k;
  // Targets are left out, so one bay handing over to the next does not by itself rebuild the map.
  for (const auto* list : {&c.ground, &c.hazards, &c.keep_off})
    for (const Shape& s : *list) k.emplace_back(s.object, s.center);
  return k;
}

std::vector<const GameObject*> target_key(const Course& c) {
  std::vector<const GameObject*> k;
  for (const Shape& s : c.targets()) k.push_back(s.object);
  return k;
}

// A search under way: which attempt, from where, on which clearances (they
// point at the map and footprints, which stay while it runs). Kept out of Driver:
// clang cannot tell a nested struct with member initialisers is default-constructible
// inside its enclosing class, and std::optional::emplace() then finds no overload.
struct Planning {
  std::size_t attempt = 0;
  Pose from;
  std::optional<Clearance> clearance, trailer;
  std::unique_ptr<Search> search;
};

// A steady hand on the controls: the autopilot moves throttle and steer in whole
// hundredths (the grid a replay keeps them on, on_grid()), and a change it wants of
// two hundredths or less waits. A controller's dither between neighbouring values
// is noise a replay would pay for at every step; nothing, full and any larger
// change go through at once.
struct SteadyHand {
  static constexpr int kBand = 2;
  VehicleInput held;
  VehicleInput hold(const VehicleInput& want) {
    auto keep = [](float& now, float wanted) {
      const int h = grid_level(now), w = grid_level(wanted);
      if (std::abs(w - h) > kBand || w == 0 || std::abs(w) == kInputGrid) now = grid_value(w);
    };
    keep(held.throttle, want.throttle);
    keep(held.steer, want.steer);
    held.brake = want.brake;
    return held;
  }
};

class Driver {
 public:
  // `shown`: as the game's "Show me" drives, the map built over the first frames;
  // otherwise (the proofs) it is made before the first, and again at once when the
  // course changes.
  Driver(Engine& engine, bool keyboard, bool shown)
      : engine_(engine), keyboard_(keyboard), shown_(shown) {}

  // Reads the vehicle and the course; false when there is nothing to drive.
  bool begin() {
    scene_ = engine_.scene();
    if (!scene_) return false;
    vehicle_ = find_vehicle(*scene_);
    if (!vehicle_) return false;
    model_ = read_vehicle(*vehicle_);
    fp_ = std::make_unique<Footprint>(model_);
    if (model_.trailer.present) trailer_fp_ = std::make_unique<Footprint>(model_.trailer);
    if (model_.front + model_.rear > 9.0f) model_.reverses = false;  // a rig: forwards only
    own_ = vehicle_->get<Vehicle>();
    if (keyboard_) {
      const auto* v = vehicle_->get<Vehicle>();
      const float rate = v && v->max_steer > 0.0f ? v->steer_speed / v->max_steer : 3.0f;
      hands_.emplace(rate);
    }
    // Shown, the map is built over the first frames (build_map), not here: this
    // runs in the frame "Show me" is pressed.
    refresh(*scene_);
    if (!shown_) {
      const double planning = report_.planning_ms;
      build_map();
      report_.planning_ms = planning;  // made before the drive, not while planning
    }
    return true;
  }
  bool drives_itself() const { return own_ != nullptr; }

  // One frame's controls, put where the vehicle reads them.
  void steer(double frame_seconds) {
    VehicleInput in = control(*scene_, frame_seconds);
    if (hands_)
      in = hands_->step(in, engine_.time().now(), static_cast<float>(frame_seconds));
    else
      in = steady_.hold(in);
    if (own_) {
      own_->self_driven = true;
      own_->control = in;
    } else {
      engine_.input() = in;
    }
  }

  // The vehicle back on the player's controls (its scene still loaded).
  void let_go() {
    if (own_) {
      own_->self_driven = false;
      own_->control = VehicleInput{};
    } else {
      engine_.input() = VehicleInput{};
    }
  }

  Report run(double seconds, double frame_seconds) {
    // Shown, what "Show me" does in the frame it is pressed counts towards that frame.
    const std::clock_t begun = std::clock();
    if (!begin()) return report_;
    const double begin_ms =
        shown_ ? 1000.0 * static_cast<double>(std::clock() - begun) / CLOCKS_PER_SEC : 0.0;
    Scene* scene = scene_;
    const Outcome outcome = find_outcome(*scene);
    const double start = engine_.time().now();
    const long max_frames = std::lround(seconds / frame_seconds) * 4 + 1;
    glm::vec3 last = vehicle_->position();
    for (long f = 0; f < max_frames; ++f) {
      if (outcome.is(outcome.failed) || outcome.is(outcome.completed)) break;
      if (engine_.time().now() - start >= seconds) break;
      if (engine_.scene() != scene) break;  // the level left its scene
      // Processor time, not the wall clock's: what the frame itself cost, whatever
      // else the machine runs meanwhile.
      const std::clock_t c0 = std::clock();
      steer(frame_seconds);
      engine_.frame(frame_seconds);
      report_.worst_frame_ms = std::max(
          report_.worst_frame_ms, 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC +
                                      (f == 0 ? begin_ms : 0.0));
      const glm::vec3 moved = vehicle_->position() - last;
      report_.distance += glm::length(moved);
      count_direction(glm::dot(moved, vehicle_->rotation() * glm::vec3(0, 0, 1)));
      last = vehicle_->position();
      if (report_.route.empty() || glm::length(last - report_.route.back()) > 0.25f)
        report_.route.push_back(last);
    }
    if (engine_.scene() == scene || !own_) let_go();
    report_.seconds = engine_.time().now() - start;
    report_.failed = outcome.is(outcome.failed);
    report_.completed = outcome.is(outcome.completed) && !report_.failed;
    if (engine_.scene() == scene && map_)
      for (const Rider& r : riders_)
        report_.loads_kept =
            report_.loads_kept &&
            still_aboard(r, decks(*vehicle_, model_, *fp_, trailer_fp_.get()), *map_);
    if (!rooms_.empty()) {
      std::nth_element(rooms_.begin(), rooms_.begin() + rooms_.size() / 2, rooms_.end());
      report_.spare = rooms_[rooms_.size() / 2];
    }
    return report_;
  }

 private:
  VehicleInput control(Scene& scene, double dt) {
    const double now = engine_.time().now();
    auto* rb = vehicle_->get<Rigidbody>();
    if (rb && rb->kinematic) {  // held in a bay (or the goal): plan again when let go
      drop_plan();
      return {};
    }
    if (!build_map()) return brake();
    if (++frame_ % 10 == 0 && (follower_ || planning_)) {
      const Course c = read_course(scene);
      if (target_key(c) != targets_) drop_plan();
    }
    const Pose pose = pose_of(*vehicle_, model_);
    const glm::vec3 fwd = vehicle_->rotation() * glm::vec3(0, 0, 1);
    const float speed = own_ ? own_->speed : rb ? glm::dot(rb->velocity, fwd) : 0.0f;
    if (follower_ && waits_for_mover(pose, speed)) {
      moving_since_ = now;  // waiting on a cycle is not being stuck
      return brake();
    }
    if (follower_) {
      if (std::abs(speed) > 0.05f || follower_->target_speed() < 0.3f) moving_since_ = now;
      if (follower_->lost() || follower_->finished() || now - moving_since_ > kStuckSeconds) {
        drop_plan();
      }
    }
    if (!follower_) {
      bool backing = false;
      if (!planning_) {
        if (now < retry_at_) return brake();
        // Standing still before the same course, the same search would fail again.
        if (failed_ && frame_ % 30 != 0) return brake();
        if (failed_ && !course_changed(scene)) return brake();
        if (std::abs(speed) > kStillSpeed) return brake();
        if (at_staging(pose)) {
          // Lined up before the dock: back the trailer in.
          follower_ = std::make_unique<PathFollower>(back_in(pose), model_,
                                                     DriveLimits{1.0f, 1.0f, 0.6f, 0.4f});
          moving_since_ = now;
          backing = true;
        } else {
          begin_planning(scene, pose);
        }
      }
      if (!backing) {
        switch (plan_some()) {
          case Progress::searching:
            return brake();
          case Progress::none:
            retry_at_ = now + kRetrySeconds;
            failed_ = true;
            return brake();
          case Progress::found:
            failed_ = false;
            moving_since_ = now;
            break;
        }
      }
    }
    const float trailer = trailer_heading(model_, pose);
    const float* hitched = model_.trailer.present ? &trailer : nullptr;
    if (hands_) {
      // The player decides for where the vehicle will be when the keys move.
      const float ahead = static_cast<float>(KeyHands::kLate) + hands_->lead();
      const float turn =
          has_last_ ? wrap_angle(pose.heading - last_heading_) / static_cast<float>(dt) : 0.0f;
      last_heading_ = pose.heading;
      has_last_ = true;
      Pose p = pose;
      p.heading = pose.heading + 0.5f * turn * ahead;
      const glm::vec2 at = pose.pos() + p.forward() * (speed * ahead);
      p.x = at.x;
      p.z = at.y;
      p.heading = wrap_angle(pose.heading + turn * ahead);
      return follower_->step(p, speed, static_cast<float>(dt), hitched);
    }
    return follower_->step(pose, speed, static_cast<float>(dt), hitched);
  }

  // Something on a cycle (a barrier arm) in the way ahead that will not stay clear
  // while the vehicle passes it: stop short and wait for it. Looked for straight
  // ahead, over the braking distance and a little more, a vehicle's width wide.
  bool waits_for_mover(const Pose& pose, float speed) const {
    if (course_.movers.empty()) return false;
    const float v = std::max(speed, 0.0f);
    const float look = fp_->front() + 2.5f + v * v / (2.0f * 3.0f);
    const float wide = fp_->half_width() + 0.4f;
    for (const Course::Mover& m : course_.movers) {
      if (!m.object->active()) continue;
      const Shape s = shape_now(m);
      for (float d = 0.0f; d <= look; d += 0.5f)
        for (int k = -1; k <= 1; ++k) {
          const glm::vec2 q = pose.pos() + pose.forward() * d + pose.side() * (wide * k);
          if (!s.covers(q.x, q.y)) continue;
          // Clear long enough to drive past it from here, getting going if standing.
          const float length = fp_->front() + fp_->rear() + 1.0f;
          const double pass = (d + length) / std::max(v, 4.0f) + 0.5;
          return !m.moving->clear_for(pass);
        }
    }
    return false;
  }

  static float wrap_angle(float a) {
    constexpr float kPi = 3.14159265358979f;
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
  }

  static VehicleInput brake() {
    VehicleInput in;
    in.brake = true;
    return in;
  }

  // Changes of direction as driven, over the whole drive: a change counts once the
  // vehicle has gone 0.3 m the other way (a rock on the springs is none).
  void count_direction(float along) {
    if (std::abs(along) < 1e-5f) return;
    const int sign = along > 0 ? 1 : -1;
    if (sign == driven_dir_) {
      against_ = 0.0f;
      return;
    }
    against_ += std::abs(along);
    if (against_ < 0.3f) return;
    if (driven_dir_ != 0) ++report_.direction_changes;
    driven_dir_ = sign;
    against_ = 0.0f;
  }

  void drop_plan() {
    follower_.reset();
    planning_.reset();
  }

  bool course_changed(Scene& scene) const {
    const Course c = read_course(scene);
    return map_key(c) != map_key_ || target_key(c) != targets_;
  }

  // A spot the trailer must park in, as a target for the tractor: a box ahead of
  // the spot that the tractor's nose meets when the rig, straight along the spot,
  // has its trailer inside the lines with room to stop.
  Shape for_tractor(const Shape& spot) const {
    const TrailerModel& t = model_.trailer;
    constexpr float kMargin = 0.3f;
    const float half = spot.half.z;
    const float lo = -half + kMargin + t.hitch + t.length + t.rear;
    const float hi = half - kMargin + t.hitch + t.length - t.front;
    const float axle = hi > lo ? lo + 0.35f * (hi - lo) : 0.5f * (lo + hi);
    const float depth = PlannerSettings{}.depth;
    const float start = axle + fp_->front() - depth;
    Shape s = spot;
    s.park = {};
    const glm::vec3 along = spot.axes[2];
    s.center = spot.center + along * (start + 1.5f);
    // The trailer's middle follows the tractor's: keep both far enough from the lines.
    const float across = spot.half.x - std::max(t.half_width, fp_->half_width()) - 2 * kMargin;
    s.half = glm::vec3(std::max(across, 0.3f), spot.half.y, 1.5f);
    return s;
  }

  // A dock (a trailer spot backed into): where the tractor stands when the rig,
  // straight along the dock, has its trailer in the middle of it, facing out.
  Pose docked(const Shape& dock) const {
    const TrailerModel& t = model_.trailer;
    const glm::vec2 out = -glm::normalize(glm::vec2(dock.axes[2].x, dock.axes[2].z));
    const glm::vec2 axle =
        glm::vec2(dock.center.x, dock.center.z) - out * (0.5f * (t.front - t.rear));
    const glm::vec2 tractor = axle + out * (t.length + t.hitch);
    return Pose{tractor.x, tractor.y, std::atan2(out.x, out.y)};
  }

  // Where the rig lines up before backing in: straight out from the dock, far
  // enough on that the trailer comes into line on the way.
  static constexpr float kStaging = 16.0f;
  Pose staging(const Shape& dock) const {
    const Pose d = docked(dock);
    const glm::vec2 at = d.pos() + d.forward() * kStaging;
    return Pose{at.x, at.y, d.heading};
  }

  // The staging place as a spot the tractor parks in, nose out.
  Shape staging_spot(const Shape& dock) const {
    const Pose p = staging(dock);
    Shape s;
    const glm::vec2 f = p.forward(), side = p.side();
    const glm::vec2 mid = p.pos() + f * (0.5f * (fp_->front() - fp_->rear()));
    s.center = glm::vec3(mid.x, dock.center.y, mid.y);
    s.axes = glm::mat3(glm::vec3(side.x, 0, side.y), glm::vec3(0, 1, 0), glm::vec3(f.x, 0, f.y));
    s.half = glm::vec3(fp_->half_width() + 0.7f, dock.half.y,
                       0.5f * (fp_->front() + fp_->rear()) + 1.5f);
    s.park.on = true;
    s.park.way = 1;
    s.park.tolerance = 0.25f;
    s.object = dock.object;
    return s;
  }

  // From the staging place to the dock: on straight out along its axis until the
  // trailer has come into line behind, then back straight in (the trailer's axle
  // follows the same line, steered by the hitch).
  static constexpr float kStraighten = 10.0f;
  Plan back_in(const Pose& from) const {
    const Pose end = docked(*dock_);
    Plan plan;
    plan.found = true;
    auto at = [&](float s, int dir) {
      const glm::vec2 q = end.pos() + end.forward() * s;
      plan.points.push_back({Pose{q.x, q.y, end.heading}, end.heading, dir, 0.0f});
    };
    const float s0 = std::max(glm::dot(from.pos() - end.pos(), end.forward()), 0.5f);
    const float turn = s0 + kStraighten;
    for (float s = s0; s < turn; s += 0.25f) at(s, 1);
    for (float s = turn; s > 0.0f; s -= 0.25f) at(s, -1);
    at(0.0f, -1);
    return plan;
  }

  // Near enough the staging place to back from: the backing steers out what is left.
  bool at_staging(const Pose& pose) const {
    if (!dock_) return false;
    const Pose p = staging(*dock_);
    const glm::vec2 d = pose.pos() - p.pos();
    return std::abs(glm::dot(d, p.side())) < 1.5f && std::abs(glm::dot(d, p.forward())) < 5.0f &&
           std::abs(wrap_angle(pose.heading - p.heading)) < 0.3f;
  }

  void refresh(Scene& scene) {
    course_ = read_course(scene);
    dock_.reset();
    for (auto* list : {&course_.bays, &course_.goals})
      for (Shape& s : *list)
        if (s.park.on && s.park.trailer && s.park.way < 0 && model_.trailer.present) {
          dock_ = s;
          s = staging_spot(s);
        } else if (s.park.on && s.park.trailer && model_.trailer.present) {
          s = for_tractor(s);
        }
    auto key = map_key(course_);
    if ((!map_ && !building_) || key != map_key_) {
      const glm::vec3 v = vehicle_->position();
      building_ = std::make_unique<TerrainMap>(course_, glm::vec2(v.x, v.z), kMapReach,
                                               TerrainMap::Sliced{});
      map_key_ = std::move(key);
    }
    targets_ = target_key(course_);
  }

  // This frame's share of a map being built; true when the map is ready (no
  // search runs on a map half built: the vehicle stands braked till then).
  bool build_map() {
    if (!building_) return true;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ready = building_->build(shown_ ? kMapCellsPerFrame : kWhole);
    report_.planning_ms += since(t0);
    if (!ready) return false;
    map_ = std::move(building_);
    if (!riders_read_) {
      // The loads aboard as it sets off: it has not moved yet.
      riders_read_ = true;
      riders_ = riders_on(*scene_, decks(*vehicle_, model_, *fp_, trailer_fp_.get()), *map_);
      report_.loads = static_cast<int>(riders_.size());
      // A load keeps its place under about 2 m/s² either way; a rig on its road
      // may cruise a little faster than a pickup between kerbs.
      limits_ = riders_.empty()          ? DriveLimits{5.0f, 2.0f, 2.0f, 1.0f}
                : model_.trailer.present ? DriveLimits{4.5f, 1.6f, 1.2f, 0.8f}
                                         : DriveLimits{3.0f, 1.5f, 1.2f, 0.8f};
    }
    return true;
  }

  enum class Progress { searching, found, none };

  void begin_planning(Scene& scene, const Pose& pose) {
    const auto t0 = std::chrono::steady_clock::now();
    refresh(scene);
    planning_.emplace(
        Planning{});         // (clang: a nested aggregate's defaults are not usable in emplace())
    planning_->from = pose;  // the first attempt starts once the map is ready
    report_.planning_ms += since(t0);
  }

  // Starts attempt `i` (or the first after it this vehicle may use); false when
  // none is left.
  bool start_attempt(std::size_t i) {
    Planning& p = *planning_;
    // A parallel gap is backed into: no forwards-only search for one.
    const auto& targets = course_.targets();
    const bool parallel =
        !targets.empty() && std::all_of(targets.begin(), targets.end(),
                                        [](const Shape& t) { return t.park.on && t.park.along_x; });
    auto usable = [&](const Attempt& a) {
      return a.reverse ? model_.reverses : !(parallel && model_.reverses);
    };
    while (i < std::size(kAttempts) && !usable(kAttempts[i])) ++i;
    if (i >= std::size(kAttempts)) return false;
    const Attempt& attempt = kAttempts[i];
    p.attempt = i;
    p.clearance.emplace(*map_, *fp_, attempt.margins);
    p.trailer.reset();
    if (trailer_fp_) p.trailer.emplace(*map_, *trailer_fp_, attempt.margins);
    PlannerSettings settings;
    settings.reverse = attempt.reverse;
    settings.max_expansions = attempt.budget;
    // The attempt before, from here to the same goal, may lend its distance field.
    p.search = std::make_unique<Search>(*p.clearance, p.trailer ? &*p.trailer : nullptr, model_,
                                        p.from, trailer_heading(model_, p.from),
                                        goal_of(*fp_, course_.targets(), attempt.reverse), settings,
                                        p.search.get());
    return true;
  }

  // This frame's share of the search: up to kExpansionsPerFrame expansions, over
  // as many attempts as end within them.
  Progress plan_some() {
    if (!build_map()) return Progress::searching;
    const auto t0 = std::chrono::steady_clock::now();
    Progress out = Progress::searching;
    if (!planning_->search && !start_attempt(0)) {
      planning_.reset();
      return Progress::none;
    }
    for (int budget = kExpansionsPerFrame; budget > 0 && planning_;) {
      Planning& p = *planning_;
      budget -= p.search->run(budget);
      if (!p.search->done()) break;
      Plan plan = p.search->plan();
      note_attempt(p, plan);
      if (plan.found && plan.points.size() >= 2) {
        report_.tightest =
            report_.planned ? std::min(report_.tightest, plan.tightest) : plan.tightest;
        report_.planned = true;
        follower_ = std::make_unique<PathFollower>(plan, model_, limits_);
        // The room either side along the way, to a wall or hazard (open ground counts 5 m).
        for (const PathPoint& pt : plan.points) rooms_.push_back(std::min(pt.room, 5.0f));
        planning_.reset();
        out = Progress::found;
      } else if (!start_attempt(p.attempt + 1)) {
        planning_.reset();
        out = Progress::none;
      }
    }
    report_.planning_ms += since(t0);
    return out;
  }

  void note_attempt(const Planning& p, const Plan& plan) {
    const Attempt& attempt = kAttempts[p.attempt];
    ++report_.plans;
    char line[200];
    std::snprintf(
        line, sizeof line,
        "  t %.1f s: from %.1f %.1f heading %.0f, margins %.2f/%.2f m%s: %s after %d steps",
        engine_.time().now(), p.from.x, p.from.z, glm::degrees(p.from.heading),
        attempt.margins.wall, attempt.margins.hazard, attempt.reverse ? ", reversing" : "",
        plan.found ? "found" : "nothing", plan.expanded);
    report_.trace.push_back(line);
  }

  static double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }

  Engine& engine_;
  int driven_dir_ = 0;        // +1 forwards, -1 backing, 0 not yet moved
  float against_ = 0.0f;      // m driven against it since
  std::vector<float> rooms_;  // along the plans driven
  bool keyboard_ = false;
  bool shown_ = false;
  std::optional<KeyHands> hands_;
  SteadyHand steady_;
  float last_heading_ = 0.0f;
  bool has_last_ = false;
  Scene* scene_ = nullptr;
  Report report_;
  GameObject* vehicle_ = nullptr;
  VehicleModel model_;
  std::unique_ptr<Footprint> fp_, trailer_fp_;
  Vehicle* own_ = nullptr;
  DriveLimits limits_;
  Course course_;
  std::unique_ptr<TerrainMap> map_;
  std::unique_ptr<TerrainMap> building_;  // the map being built, not yet ready
  bool riders_read_ = false;
  std::vector<std::pair<const GameObject*, glm::vec3>> map_key_;
  std::vector<const GameObject*> targets_;
  std::vector<Rider> riders_;
  std::unique_ptr<PathFollower> follower_;
  std::optional<Planning> planning_;
  std::optional<Shape> dock_;  // the dock the trailer backs into, when the goal is one
  double moving_since_ = 0.0, retry_at_ = 0.0;
  bool failed_ = false;  // the last search found nothing
  long frame_ = 0;
};

}  // namespace

std::string Report::summary() const {
  char line[256];
  std::snprintf(line, sizeof line,
                "autopilot: %s in %.1f s, %.1f m driven, %d direction changes, tightest %.2f m, "
                "spare %.2f m, %d plans in %.0f ms, worst frame %.1f ms, %s",
                completed ? "completed"
                : failed  ? "failed"
                          : "not finished",
                seconds, distance, direction_changes, tightest, spare, plans, planning_ms,
                worst_frame_ms,
                loads == 0   ? "no load"
                : loads_kept ? "load aboard"
                             : "load lost");
  return line;
}

Report drive(Engine& engine, double seconds, double frame_seconds, bool keyboard, bool shown) {
  Driver d(engine, keyboard, shown);
  return d.run(seconds, frame_seconds);
}

void KeyHands::press(Key& k, int want, double now) {
  if (want == k.down) return;
  // A press is held its least; a new press waits its turn.
  if (k.down != 0 && now - k.since < kMinHold) return;
  if (want != 0 && now - k.last_press < kMinBetween) return;
  k.down = want;
  k.since = now;
  if (want != 0) {
    k.last_press = now;
    ++presses_;
  }
}

VehicleInput KeyHands::step(const VehicleInput& wanted, double now, float dt) {
  // Steer: tap towards the wanted wheel angle, let go once it is there (the
  // wheels come back to the middle with no key held).
  constexpr float kNear = 0.08f;
  int steer = 0;
  if (wanted.steer > wheel_ + kNear)
    steer = 1;
  else if (wanted.steer < wheel_ - kNear)
    steer = -1;
  else if (std::abs(wanted.steer) > 0.5f && std::abs(wanted.steer - wheel_) <= kNear)
    steer = wanted.steer > 0 ? 1 : -1;  // near full lock: hold it
  int pedal = wanted.brake ? 0 : wanted.throttle > 0.2f ? 1 : wanted.throttle < -0.2f ? -1 : 0;
  press(steer_, steer, now);
  press(pedal_, pedal, now);
  press(brake_, wanted.brake ? 1 : 0, now);
  queue_.push_back({now + kLate, steer_.down, pedal_.down, brake_.down != 0});
  std::size_t used = 0;
  while (used < queue_.size() && queue_[used].at <= now + 1e-9) {
    on_steer_ = queue_[used].steer;
    on_pedal_ = queue_[used].pedal;
    on_brake_ = queue_[used].brake;
    ++used;
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(used));
  // Where the wheels go under the keys as the player decided them.
  const float target = static_cast<float>(steer_.down);
  const float move = wheel_rate_ * dt;
  wheel_ = target > wheel_ ? std::min(target, wheel_ + move) : std::max(target, wheel_ - move);
  VehicleInput in;
  in.steer = static_cast<float>(on_steer_);
  in.throttle = ramp_.step(static_cast<float>(on_pedal_), dt);
  in.brake = on_brake_;
  return in;
}

Held hold(Engine& engine, const VehicleInput& input, double seconds, double frame_seconds) {
  Held out;
  Scene* scene = engine.scene();
  if (!scene) return out;
  const Outcome outcome = find_outcome(*scene);
  GameObject* vehicle = find_vehicle(*scene);
  const double start = engine.time().now();
  const long frames_per_check = std::max(1L, std::lround(1.0 / frame_seconds));
  const long max_frames = std::lround(seconds / frame_seconds) * 4 + 1;
  glm::vec3 last_at = vehicle ? vehicle->position() : glm::vec3(0.0f);
  glm::quat last_turn = vehicle ? vehicle->rotation() : glm::quat(1, 0, 0, 0);
  bool held_since = false;  // the level held the vehicle in the last second
  for (long f = 1; f <= max_frames; ++f) {
    if (outcome.is(outcome.failed) || outcome.is(outcome.completed)) break;
    if (engine.time().now() - start >= seconds || engine.scene() != scene) break;
    engine.input() = input;
    engine.frame(frame_seconds);
    if (!vehicle) continue;
    const auto* rb = vehicle->get<Rigidbody>();
    held_since = held_since || (rb && rb->kinematic);
    if (f % frames_per_check != 0) continue;
    const glm::vec3 at = vehicle->position();
    out.route.push_back(at);
    // The first seconds are the vehicle getting going (a heavy one takes a while).
    const bool settling = f < 3 * frames_per_check;
    const glm::quat turn = vehicle->rotation();
    const bool still = glm::length(at - last_at) < 0.01f &&
                       std::abs(glm::dot(turn, last_turn)) > std::cos(glm::radians(0.1f));
    // Beside something on a cycle (a barrier arm) standing still is not for good.
    if (still && !held_since && !settling && !scene->has_steppers() &&
        !outcome.is(outcome.completed)) {
      out.rested = true;
      break;
    }
    last_at = at;
    last_turn = turn;
    held_since = false;
  }
  engine.input() = VehicleInput{};
  out.seconds = engine.time().now() - start;
  out.failed = outcome.is(outcome.failed);
  out.completed = outcome.is(outcome.completed) && !out.failed;
  return out;
}

namespace {

// The game's "Show me": the same driver, one frame at a time, on the game's own frames.
class ShownDrive : public SelfDrive {
 public:
  explicit ShownDrive(Engine& engine) : driver_(engine, false, true) {}
  bool begin() { return driver_.begin() && driver_.drives_itself(); }
  void step(double dt) override { driver_.steer(dt); }
  void release() override { driver_.let_go(); }

 private:
  Driver driver_;
};

std::unique_ptr<SelfDrive> make_shown_drive(Engine& engine) {
  // Null means there is nothing to show. An object that is returned has already begun, which
  // step() relies on.
  auto d = std::make_unique<ShownDrive>(engine);
  if (!d->begin()) return nullptr;
  return d;
}

// Initialising this constant registers the factory during start-up; its value is not read.
[[maybe_unused]] const bool offered = offer_self_drive(make_shown_drive);

}  // namespace

}  // namespace engine::autopilot
