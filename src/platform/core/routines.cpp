/*
 * Runs the coroutines of one scene: start takes over a routine's frame and steps it once, and tick
 * steps it again when its wait is over. A step may itself start or stop routines, so ended entries
 * are only marked dead while a step is on the stack, and compact erases them once depth_ is back
 * at zero. The frame is destroyed by step when the routine ends, fails or was cancelled mid-step,
 * and by cancel otherwise.
 */
#include "platform/core/routines.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/services/log.h"

namespace engine {

namespace {
// Float seconds (0.2f) against a double clock advanced in 1/60 steps: without a
// little slack a 0.2 s wait would end one frame late.
constexpr double kSlack = 1e-5;
}  // namespace

RoutineScheduler::~RoutineScheduler() { stop_all(); }

// An empty routine gets id 0 and no entry. A routine that finishes in its first step still returns
// its id, for which running(id) is then false.
RoutineId RoutineScheduler::start(Component& owner, std::string name, Routine routine,
                                  double now) {
  if (!routine) return 0;
  const RoutineId id = next_id_++;
  entries_.push_back(
      std::make_unique<Entry>(Entry{id, &owner, routine.release(), std::move(name)}));
  step(*entries_.back(), now);  // the first step runs inside the starting call
  compact();
  return id;
}

void RoutineScheduler::stop(RoutineId id) {
  for (auto& e : entries_)
    if (e->id == id) cancel(*e);
  compact();
}

bool RoutineScheduler::running(RoutineId id) const {
  for (auto& e : entries_)
    if (e->id == id) return !e->dead && !e->cancelled;
  return false;
}

void RoutineScheduler::step(Entry& e, double now) {
  ++depth_;
  e.running = true;
  e.handle.resume();
  e.running = false;
  --depth_;
  if (auto err = e.handle.promise().error) {
    e.handle.promise().error = nullptr;
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& ex) {
      log_.error("routine " + e.name + " failed: " + ex.what());
    } catch (...) {
      log_.error("routine " + e.name + " failed");
    }
    e.cancelled = true;
  }
  if (e.cancelled || e.handle.done()) {
    e.handle.destroy();
    e.dead = true;
    return;
  }
  // Counted from the time of this step, not from when the last wait was due: a 0.2 s wait begun at
  // 1.0 is due at 1.2, and lateness is not made up.
  e.resume_at = now + e.handle.promise().wait_seconds;
}

void RoutineScheduler::tick(double now) {
  // Routines started during the tick wait for the next one.
  const std::size_t n = entries_.size();
  // Each Entry has its own heap block, so e stays valid if a step grows the vector, and compact
  // does nothing during a step, so i stays valid too.
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (e.dead || e.cancelled) continue;
    if (now + kSlack >= e.resume_at) step(e, now);
  }
  compact();
}

void RoutineScheduler::cancel(Entry& e) {
  if (e.dead) return;
  if (e.running) {
    e.cancelled = true;  // destroyed once its current step returns
    return;
  }
  e.handle.destroy();
  e.dead = true;
}

void RoutineScheduler::stop_object(const GameObject& object) {
  for (auto& e : entries_)
    if (!e->dead && &e->owner->game_object() == &object) cancel(*e);
  compact();
}

void RoutineScheduler::stop_owner(const Component& owner) {
  for (auto& e : entries_)
    if (!e->dead && e->owner == &owner) cancel(*e);
  compact();
}

void RoutineScheduler::stop_all() {
  for (auto& e : entries_) cancel(*e);
  compact();
}

void RoutineScheduler::compact() {
  if (depth_ > 0) return;
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead; });
}

std::vector<std::string> RoutineScheduler::running() const {
  std::vector<std::string> out;
  for (auto& e : entries_)
    if (!e->dead && !e->cancelled) out.push_back(e->name);
  return out;
}

std::size_t RoutineScheduler::count() const { return running().size(); }

}  // namespace engine
