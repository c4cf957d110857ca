#pragma once
// Begin and end of contacts, from the manifolds Bullet keeps, reported to the
// engine after each step. A collision between the same two objects that ends and
// begins again within a short grace is the same contact (a scrape or a bounce is
// one hit); trigger volumes report their exact enter and exit.
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "platform/physics/bullet_common.h"

namespace engine {
class Engine;
}

namespace engine::bullet {

class ContactTracker {
 public:
  static constexpr float kRehitGrace = 0.25f;  // s of scaled time

  // Reads the pairs in touch after a step of `dt` and reports what changed.
  // `generation` changes when the world is cleared (a hook loaded a scene).
  void report(btCollisionDispatcher& dispatcher, const std::vector<std::unique_ptr<Entry>>& entries,
              Engine& engine, float dt, const std::uint64_t& generation);
  void clear();

 private:
  using Key = std::tuple<std::uint64_t, GameObject*, std::uint64_t, GameObject*, bool>;
  // A pair of collider objects in touch, identified by object and by the collision
  // object each belongs to (a removed object's address may be reused).
  struct Touch {
    GameObject* a;
    std::uint64_t sa;
    GameObject* b;
    std::uint64_t sb;
    bool trigger;
    Key key() const {
      return sa < sb || (sa == sb && a < b) ? Key(sa, a, sb, b, trigger)
                                            : Key(sb, b, sa, a, trigger);
    }
  };

  static bool still_there(const Touch& t, const std::vector<std::unique_ptr<Entry>>& entries);
  void forget(const Touch& t);

  std::vector<Touch> touching_;
  std::vector<Touch> now_, began_, ended_;  // per-step scratch
  std::vector<Key> seen_, before_;
  std::map<Key, double> parted_;  // collisions that ended lately, and when
  double clock_ = 0.0;            // scaled seconds of steps so far
};

}  // namespace engine::bullet
