#include "platform/physics/bullet_contacts.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace engine::bullet {

void ContactTracker::clear() {
  touching_.clear();
  parted_.clear();
}

void ContactTracker::report(btCollisionDispatcher& dispatcher,
                            const std::vector<std::unique_ptr<Entry>>& entries, Engine& engine,
                            float dt, const std::uint64_t& generation_ref) {
  clock_ += dt;
  // Buffers kept from step to step: a step allocates nothing once warmed up.
  std::vector<Touch>& now = now_;
  std::vector<Key>& seen = seen_;
  now.clear();
  seen.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
    const Entry* ea = entry_of(pm->getBody0());
    const Entry* eb = entry_of(pm->getBody1());
    if (!ea || !eb) continue;
    for (int p = 0; p < pm->getNumContacts(); ++p) {
      const btManifoldPoint& pt = pm->getContactPoint(p);
      if (pt.getDistance() > 0.0f) continue;
      Touch t{ea->object_of_part(pt.m_index0), ea->serial, eb->object_of_part(pt.m_index1),
              eb->serial, ea->is_trigger() || eb->is_trigger()};
      if (t.a == t.b) continue;
      const Key k = t.key();
      if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
      seen.push_back(k);
      now.push_back(t);
    }
  }

  // New pairs in the order Bullet found them, gone ones in the order they began.
  std::vector<Touch>& began = began_;
  std::vector<Touch>& ended = ended_;
  began.clear();
  ended.clear();
  before_.clear();
  for (const Touch& t : touching_) before_.push_back(t.key());
  std::sort(before_.begin(), before_.end());
  std::sort(seen.begin(), seen.end());
  for (const Touch& t : now)
    if (!std::binary_search(before_.begin(), before_.end(), t.key())) began.push_back(t);
  for (const Touch& t : touching_)
    if (!std::binary_search(seen.begin(), seen.end(), t.key()) && still_there(t, entries))
      ended.push_back(t);
  std::swap(touching_, now);

  // Collisions that parted are remembered for the grace; older ones are dropped.
  for (const Touch& t : ended)
    if (!t.trigger) parted_[t.key()] = clock_;
  std::erase_if(parted_, [&](const auto& kv) { return clock_ - kv.second > kRehitGrace + 1e-6; });

  // The hooks may switch objects off or ask for another scene; what they switch
  // off is taken out at the next step's reconcile.
  const std::uint64_t generation = generation_ref;
  for (const Touch& t : ended) {
    if (generation_ref != generation) return;
    if (!t.trigger || !t.a->active() || !t.b->active()) continue;
    engine.trigger_exit(*t.a, *t.b);
  }
  for (const Touch& t : began) {
    if (generation_ref != generation) return;
    if (!t.a->active() || !t.b->active()) {
      // Not heard, so not begun: if the object comes back in touch it enters anew.
      forget(t);
      continue;
    }
    if (t.trigger) {
      engine.trigger_enter(*t.a, *t.b);
    } else if (parted_.erase(t.key()) == 0) {
      engine.collision_enter(*t.a, *t.b);
    }
  }
}

// A pair whose object lost its collision object since the last step is dropped
// without an exit: the object may be gone for good, and one that was switched off
// did not leave the volume (its components are disabled and would not hear it).
bool ContactTracker::still_there(const Touch& t,
                                 const std::vector<std::unique_ptr<Entry>>& entries) {
  auto has = [&](GameObject* o, std::uint64_t serial) {
    for (const auto& e : entries)
      if (e->serial == serial)
        for (const Part& p : e->parts)
          if (p.object == o) return true;
    return false;
  };
  return has(t.a, t.sa) && has(t.b, t.sb);
}

void ContactTracker::forget(const Touch& t) {
  const auto k = t.key();
  std::erase_if(touching_, [&](const Touch& x) { return x.key() == k; });
}

}  // namespace engine::bullet
