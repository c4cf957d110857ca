#pragma once
// Something in a level that moves on its own fixed cycle (a barrier arm that lifts
// and drops): the autopilot waits for it to be out of the way instead of planning
// round it, and a vehicle standing still beside it may yet get going.
namespace engine {

class Moving {
 public:
  virtual ~Moving() = default;
  // Out of the way of a vehicle now, and for at least `seconds` more.
  virtual bool clear_for(double seconds) const = 0;
};

}  // namespace engine
