/*
 * Records a drive as sampled poses, packs them into a small byte track, reads that back with
 * strict checks and plays it as a see-through copy of the vehicle. Recorder gathers samples in
 * strictly rising step order, which encode() needs for its unsigned step differences and
 * Track::at() for its search. usable() fetches the stored bytes, decodes them and then matches
 * scene, level, build and level hash. Ghost::build() copies the renderers and takes over the
 * track; after that update() poses the copy by the length of the engine's tape.
 */
#include "state/ghosts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/byte_io.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/replay.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/render/render_components.h"
#include "platform/services/settings.h"
#include "state/replays.h"

namespace kerbside::ghosts {

namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'G', 'H', 'O'};
constexpr float kCentimetres = 100.0f;
constexpr float kRotationScale = 32767.0f;
// Positions within 10 km of the origin: every level lies well inside.
constexpr std::int64_t kMostCentimetres = 1000000;
constexpr std::size_t kMaxName = 64;

// Folds the sign into the lowest bit, so small changes either way make small numbers and short
// varints: 0, -1, 1, -2 become 0, 1, 2, 3.
std::uint32_t zigzag(std::int32_t v) {
  return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
// The lowest bit picks the mask, 0 or all ones: 3 gives 1 ^ 0xFFFFFFFF, which is -2.
std::int32_t unzigzag(std::uint32_t v) {
  return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1));
}

using Writer = engine::ByteWriter;

// Names are printable and short.
bool read_name(engine::ByteReader& r, std::string* s) {
  return r.text(kMaxName, s) &&
         std::all_of(s->begin(), s->end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A pose as whole centimetres and 1/32767ths.
struct Quantized {
  std::int32_t v[7];
};

// Clamping comes before rounding, so the casts stay in range: 1.234 becomes 123, and a rotation
// component of 0.5 becomes 16384. A NaN would pass through the clamp; Recorder::sample() keeps
// those out with finite().
Quantized quantize(const Pose& p) {
  Quantized q{};
  for (int i = 0; i < 3; ++i)
    q.v[i] = static_cast<std::int32_t>(
        std::llround(std::clamp(p.position[i] * kCentimetres, -static_cast<float>(kMostCentimetres),
                                static_cast<float>(kMostCentimetres))));
  const float r[4] = {p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w};
  for (int i = 0; i < 4; ++i)
    q.v[3 + i] =
        static_cast<std::int32_t>(std::lround(std::clamp(r[i], -1.0f, 1.0f) * kRotationScale));
  return q;
}

Pose unquantize(const Quantized& q) {
  Pose p;
  p.position = glm::vec3(q.v[0], q.v[1], q.v[2]) / kCentimetres;
  // The quaternion's constructor takes w first, while the stored order is x, y, z, w. Normalising
  // then takes out the length error left by rounding.
  const glm::quat r(static_cast<float>(q.v[6]), static_cast<float>(q.v[3]),
                    static_cast<float>(q.v[4]), static_cast<float>(q.v[5]));
  p.rotation = glm::normalize(r);
  return p;
}

bool finite(const Pose& p) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(p.position[i])) return false;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(p.rotation[i])) return false;
  // A rotation this long has a component that cannot round to 0, so it never becomes the four
  // zeros decode() refuses.
  return glm::length(p.rotation) > 0.5f;
}

// The order of the writes is the format: decode() reads the same fields in the same order. The
// limits on names, parts and level are checked by encode() beforehand.
std::vector<std::uint8_t> encode_all(const Track& t, const std::vector<Sample>& samples) {
  Writer w;
  for (std::uint8_t m : kMagic) w.u8(m);
  w.u8(Track::kVersion);
  w.text(t.build);
  w.text(t.scene);
  w.le(static_cast<std::uint16_t>(t.level), 2);
  w.le(t.level_hash, 8);
  w.f32(t.seconds);
  w.u8(static_cast<std::uint8_t>(t.parts));
  w.varint(static_cast<std::uint32_t>(samples.size()));
  std::uint32_t step = 0;
  // Starting from zeros makes the first sample's differences its full values.
  Quantized last[2] = {};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    w.varint(s.step - step);
    step = s.step;
    for (int p = 0; p < t.parts; ++p) {
      const Quantized q = quantize(s.part[p]);
      // The difference is taken between whole numbers, not floats, so the reader's sums are exact
      // and rounding errors do not pile up: 123 followed by 130 is written as 7, zigzagged to 14.
      for (int k = 0; k < 7; ++k) w.varint(zigzag(q.v[k] - last[p].v[k]));
      last[p] = q;
    }
  }
  return w.out;
}

}  // namespace

bool enabled(const engine::Records& records) {
  return records.integer_or(kOptionRecords, kOption, 1) != 0;
}

void set_enabled(engine::Records& records, bool on) {
  records.set_integer(kOptionRecords, kOption, on ? 1 : 0);
}

Sample Track::at(double step) const {
  if (samples.empty()) return {};
  const auto after =
      std::upper_bound(samples.begin(), samples.end(), step,
                       [](double s, const Sample& x) { return s < static_cast<double>(x.step); });
  if (after == samples.begin()) return samples.front();
  if (after == samples.end()) return samples.back();
  const Sample& a = *(after - 1);
  const Sample& b = *after;
  // The search leaves a.step <= step < b.step, so the divisor is at least 1. With samples at 10
  // and 15, step 12 gives 0.4.
  const float f = static_cast<float>((step - a.step) / static_cast<double>(b.step - a.step));
  Sample out;
  out.step = a.step;
  // In a track of one part the second pose is the default in both samples, so blending leaves it
  // as it is.
  for (int p = 0; p < 2; ++p) {
    out.part[p].position = glm::mix(a.part[p].position, b.part[p].position, f);
    out.part[p].rotation = glm::slerp(a.part[p].rotation, b.part[p].rotation, f);
  }
  return out;
}

std::vector<std::uint8_t> encode(const Track& track) {
  if (track.samples.empty() || track.build.size() > kMaxName || track.scene.size() > kMaxName ||
      track.parts < 1 || track.parts > 2 || track.level < 0 || track.level > 0xFFFF)
    return {};
  std::vector<Sample> kept = track.samples;
  for (;;) {
    // Each pass encodes from the start, because dropping samples changes the differences between
    // those kept. The wider gaps need no mark, as each sample carries its own step.
    std::vector<std::uint8_t> bytes = encode_all(track, kept);
    if (bytes.size() <= Track::kMaxBytes) return bytes;
    if (kept.size() < 2) return {};
    // Every other sample, and the last (the finish) always.
    std::vector<Sample> fewer;
    for (std::size_t i = 0; i < kept.size(); i += 2) fewer.push_back(kept[i]);
    // With an even count the stride stops one short of the finish: of samples 0 to 5 it takes 0, 2
    // and 4, and 5 is added here. An odd count already ends on the last.
    if (kept.size() % 2 == 0) fewer.push_back(kept.back());
    kept = std::move(fewer);
  }
}

std::optional<Track> decode(std::span<const std::uint8_t> bytes, std::string* why) {
  const auto refuse = [why](const char* text) {
    if (why) *why = text;
    return std::nullopt;
  };
  if (bytes.size() > Track::kMaxBytes) return refuse("the ghost's track is too large");
  engine::ByteReader r(bytes);
  for (std::uint8_t m : kMagic)
    if (r.le(1) != m) return refuse("not a ghost's track");
  if (r.le(1) != Track::kVersion) return refuse("a ghost's track of another version");
  Track t;
  if (!read_name(r, &t.build) || !read_name(r, &t.scene))
    return refuse("the ghost's track has a bad name");
  t.level = static_cast<int>(r.le(2));
  t.level_hash = r.le(8);
  t.seconds = r.f32();
  t.parts = static_cast<int>(r.le(1));
  // One check covers the fixed fields above, before any of their values is judged.
  if (r.short_read()) return refuse("the ghost's track is cut short");
  if (!std::isfinite(t.seconds) || t.seconds < 0.0f)
    return refuse("the ghost's track has a bad time");
  if (t.parts < 1 || t.parts > 2) return refuse("the ghost's track has a bad number of parts");
  std::uint32_t count = 0;
  if (!r.varint(&count)) return refuse("the ghost's track is cut short");
  // Each sample takes at least one byte a field.
  if (count == 0 || count > r.left() / (1 + 7 * static_cast<std::size_t>(t.parts)))
    return refuse("the ghost's track has a bad number of samples");
  // The count is already held to what the remaining bytes could carry, so a false one cannot ask
  // for a huge reserve: with one part a sample needs 8 bytes, so 80 bytes left admit at most 10
  // samples.
  t.samples.reserve(count);
  // These sums are 64 bits wide, so adding any 32-bit difference cannot overflow before the range
  // check that follows it.
  std::uint64_t step = 0;
  std::int64_t last[2][7] = {};
  for (std::uint32_t i = 0; i < count; ++i) {
    Sample s;
    std::uint32_t d = 0;
    if (!r.varint(&d)) return refuse("the ghost's track is cut short");
    // Only the first difference may be 0, for a drive sampled at step 0; a later one would put two
    // samples on the same step.
    if (i > 0 && d == 0) return refuse("the ghost's track goes back in time");
    step += d;
    if (step > engine::Replay::kMaxSteps) return refuse("the ghost's track is too long");
    s.step = static_cast<std::uint32_t>(step);
    for (int p = 0; p < t.parts; ++p) {
      Quantized q{};
      for (int k = 0; k < 7; ++k) {
        std::uint32_t z = 0;
        if (!r.varint(&z)) return refuse("the ghost's track is cut short");
        const std::int64_t v = last[p][k] + unzigzag(z);
        const std::int64_t most =
            k < 3 ? kMostCentimetres : static_cast<std::int64_t>(kRotationScale);
        // Besides refusing far-off poses, this bound makes the narrowing to 32 bits below
        // lossless.
        if (v < -most || v > most) return refuse("the ghost's track leaves the level");
        last[p][k] = v;
        q.v[k] = static_cast<std::int32_t>(v);
      }
      if (q.v[3] == 0 && q.v[4] == 0 && q.v[5] == 0 && q.v[6] == 0)
        return refuse("the ghost's track has a bad rotation");
      s.part[p] = unquantize(q);
    }
    t.samples.push_back(s);
  }
  if (r.left() != 0) return refuse("the ghost's track has bytes after its end");
  return t;
}

std::optional<Track> usable(engine::Engine& engine, const std::string& scene, int level,
                            std::string* why) {
  const auto no = [why](std::string text) {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  const std::string name = replays::record_name(scene, level);
  if (name.empty()) return no("no level of a mode");
  const engine::Bytes* bytes = engine.records().blob(kRecords, name);
  if (!bytes) return no("no best drive of " + name + " kept");
  std::string bad;
  std::optional<Track> t = decode(*bytes, &bad);
  if (!t) return no(bad);
  // The track names its own scene and level, so bytes filed under the wrong record name are
  // refused here.
  if (t->scene != scene || t->level != level) return no("the track is of another level");
  if (t->build != engine::build_id()) return no("the track is from another build");
  const std::uint64_t hash = replays::level_hash(engine, scene, level);
  // A hash of 0 is refused even when the track holds 0 too.
  if (hash == 0 || hash != t->level_hash) return no("the level has changed since");
  return t;
}

void Recorder::sample(std::uint32_t step, const engine::GameObject* vehicle,
                      const engine::GameObject* trailer, bool last) {
  if (!vehicle || (!last && step < next_)) return;
  // Keeps the steps strictly rising even with `last`: a finish on a step already sampled adds
  // nothing.
  if (!samples_.empty() && step <= samples_.back().step) return;
  Sample s;
  s.step = step;
  const engine::GameObject* of[2] = {vehicle, parts_ > 1 ? trailer : nullptr};
  for (int p = 0; p < parts_; ++p) {
    // A missing trailer drops the whole sample, never half of it. next_ is left alone, so the next
    // call tries again.
    if (!of[p]) return;
    s.part[p].position = of[p]->position();
    s.part[p].rotation = of[p]->rotation();
    // q and -q turn alike: keep to the side of the last sample, so the changes
    // stay small.
    if (!samples_.empty() && glm::dot(s.part[p].rotation, samples_.back().part[p].rotation) < 0.0f)
      s.part[p].rotation = -s.part[p].rotation;
    if (!finite(s.part[p])) return;
  }
  samples_.push_back(s);
  // Counted from the step really taken, not from a fixed grid: a sample at step 7 makes the next
  // one due at 12.
  next_ = step + Track::kEvery;
}

// ---- the drawn ghost ---------------------------------------------------------------

namespace {

// A faint blue-white, see-through.
constexpr glm::vec3 kTint{0.78f, 0.9f, 1.0f};
constexpr float kAlpha = 0.38f;
constexpr double kFadeSteps = 50.0;  // a second, past the end of its drive

engine::Material& ghost_material(engine::Scene& scene, engine::Material* source,
                                 std::map<engine::Material*, engine::Material*>& made) {
  // Parts that share a material share one ghost copy, so the fade handles it once. A null source
  // is a key as well and gets a copy of the default material.
  auto it = made.find(source);
  if (it != made.end()) return *it->second;
  engine::Material plain;
  engine::Material& m = scene.copy_material(source ? *source : plain);
  // The part keeps 45 per cent of its own colour: black comes out near (0.43, 0.50, 0.55). Its own
  // alpha is replaced.
  const glm::vec3 c = glm::mix(glm::vec3(m.color), kTint, 0.55f);
  m.color = glm::vec4(c, kAlpha);
  m.content_color = m.color;
  made[source] = &m;
  return m;
}

// Where `o` stands in `top`'s frame, from the local transforms.
void relative_to(const engine::GameObject& o, const engine::GameObject& top, glm::vec3& pos,
                 glm::quat& rot) {
  pos = glm::vec3(0.0f);
  rot = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Climbs from `o`, applying each parent's turn and offset, and stops before `top`, whose own
  // pose the track supplies. Without turns, a child at (1, 0, 0) under a node at (0, 2, 0) ends at
  // (1, 2, 0).
  for (const engine::GameObject* x = &o; x && x != &top; x = x->parent()) {
    pos = x->local_rotation() * pos + x->local_position();
    rot = x->local_rotation() * rot;
  }
}

// Copies what `top` draws (not what rides on it as a body of its own: a trailer, a
// load) under `into`; its wheels where they hang at rest.
void copy_looks(const engine::GameObject& top, const engine::GameObject& o,
                engine::GameObject& into, std::map<engine::Material*, engine::Material*>& made) {
  // The top is exempt because it may carry a body itself. Returning here leaves out the object's
  // children as well.
  if (&o != &top && (o.get<engine::Rigidbody>() || o.get<engine::Camera>())) return;
  if (!o.active()) return;
  if (const auto* r = o.get<engine::Renderer>()) {
    // The copies lie flat under `into`, whatever their depth in the vehicle, which is why each
    // needs its full offset from `top`.
    engine::GameObject& copy = into.add_child(o.name());
    glm::vec3 pos;
    glm::quat rot;
    relative_to(o, top, pos, rot);
    if (const auto* v = top.get<engine::Vehicle>())
      for (std::size_t i = 0; i < v->wheel_objects.size() && i < v->wheels.size(); ++i)
        if (v->wheel_objects[i] == &o) {
          // The track holds no wheel motion, so this pose stays for the whole drive: a mount at y
          // 0.5 with a rest length of 0.3 puts the wheel at 0.2.
          pos = v->wheels[i] - glm::vec3(0.0f, v->suspension_rest, 0.0f);
          rot = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        }
    copy.set_local_position(pos);
    copy.set_local_rotation(rot);
    auto& drawn = copy.add<engine::Renderer>();
    drawn.mesh = r->mesh;
    drawn.size = r->size;
    drawn.center = r->center;
    drawn.material = &ghost_material(into.scene(), r->material, made);
  }
  for (std::size_t i = 0; i < o.children().size(); ++i)
    copy_looks(top, *o.children()[i], into, made);
}

}  // namespace

Ghost& Ghost::build(Track track, const engine::GameObject& vehicle,
                    const engine::GameObject* trailer) {
  engine::Scene& scene = vehicle.scene();
  engine::GameObject& root = scene.add_object("Ghost");
  std::map<engine::Material*, engine::Material*> made;
  engine::GameObject* parts[2] = {&root.add_child("Vehicle"), nullptr};
  copy_looks(vehicle, vehicle, *parts[0], made);
  // With a two-part track but no trailer, parts[1] stays null and pose_at() skips it.
  if (track.parts > 1 && trailer) {
    parts[1] = &root.add_child("Trailer");
    copy_looks(*trailer, *trailer, *parts[1], made);
  }
  Ghost& g = root.add<Ghost>();
  // Keeps the alpha from before any fading, so update() scales the full value each frame instead
  // of compounding the last result.
  for (const auto& [source, own] : made) g.looks_.emplace_back(own, own->color.a);
  // `track` is moved from here, so its part count has to be read above.
  g.track_ = std::move(track);
  g.parts_[0] = parts[0];
  g.parts_[1] = parts[1];
  // Puts the ghost at its start at once, rather than leaving it at the scene's default pose until
  // the first update().
  g.pose_at(0.0);
  return g;
}

void Ghost::pose_at(double step) {
  const Sample s = track_.at(step);
  for (int p = 0; p < track_.parts; ++p)
    if (parts_[p]) {
      parts_[p]->set_position(s.part[p].position);
      parts_[p]->set_rotation(s.part[p].rotation);
    }
}

// Drawn as the physics draws the player's vehicle: between the last two steps.
void Ghost::update(float) {
  const double steps = static_cast<double>(engine().tape().size());
  // With 120 steps on the tape and a fraction of 0.25 this is 119.25; before the first step the
  // sum is negative and is held at 0.
  const double at = std::max(0.0, steps - 1.0 + engine().step_fraction());
  pose_at(at);
  const double past = track_.samples.empty() ? 0.0 : at - track_.samples.back().step;
  // Before the drive's end `past` is negative and the clamp gives 1. With the last sample at step
  // 600, step 625 gives 0.5, and an alpha of 0.38 becomes 0.19.
  drawn_ = static_cast<float>(std::clamp(1.0 - past / kFadeSteps, 0.0, 1.0));
  for (auto& [m, alpha] : looks_) m->color.a = alpha * drawn_;
}

std::string seconds_text(double seconds) {
  // Rounds up to a whole tenth, then splits it as an integer: 12.34 gives 124, shown as "12.4 s".
  const long tenths = std::lround(std::ceil(seconds * 10.0));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

}  // namespace kerbside::ghosts
