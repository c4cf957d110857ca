#pragma once
// Keeps the running routines of one scene and resumes them when their waits end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/routine.h"

namespace engine {

class Component;
class GameObject;
class Log;

// Names one started routine; 0 names none.
using RoutineId = std::uint64_t;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(Log& log) : log_(log) {}
  ~RoutineScheduler();

  RoutineId start(Component& owner, std::string name, Routine routine, double now);
  // Resumes every routine whose wait has ended by `now` (scaled seconds).
  void tick(double now);
  // Ends the routines owned by components of `object` (not its children).
  void stop_object(const GameObject& object);
  void stop_owner(const Component& owner);
  void stop(RoutineId id);
  bool running(RoutineId id) const;
  void stop_all();

  // Names of the routines still running, in start order (for traces and tests).
  std::vector<std::string> running() const;
  std::size_t count() const;

 private:
  struct Entry {
    RoutineId id;
    Component* owner;
    Routine::Handle handle;
    std::string name;
    double resume_at = 0.0;
    bool running = false;
    bool cancelled = false;
    bool dead = false;
  };
  void step(Entry& e, double now);
  void cancel(Entry& e);
  void compact();

  Log& log_;
  std::vector<std::unique_ptr<Entry>> entries_;
  int depth_ = 0;
  RoutineId next_id_ = 1;  // > 0 while a step is running: entries_ must not be compacted
};

}  // namespace engine
