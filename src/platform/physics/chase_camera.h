#pragma once
// A camera that follows a vehicle: it trails behind at a distance with its
// position and heading lagging the vehicle's, looks a little ahead of where the
// vehicle is going, pulls in when a wall comes between it and the vehicle, and
// backs off to keep what the vehicle pulls in view. A high chase view sits further
// up and back, and the top view looks straight down, high enough to frame the
// vehicle and where it has to go next; `SwitchView` toggles the top view and
// `NextView` steps through the three (a button, key C). Backing up, the camera can
// swing round to look the way the vehicle rolls.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_names.h"

namespace engine {

class GameObject;

class ChaseCamera : public Component {
 public:
  static void describe(TypeBuilder<ChaseCamera>& t);
  GameObject* target = nullptr;           // default: the nearest parent with a Rigidbody
  std::vector<GameObject*> keep_in_view;  // a trailer, a load
  float distance = 8.0f;                  // m behind the target
  float height = 3.5f;                    // m above it
  float look_height = 1.0f;               // the point looked at, above the target's origin
  float look_ahead = 0.4f;                // s of the target's speed looked ahead
  float position_lag = 0.25f;             // s: how quickly it closes on where it should be
  float yaw_lag = 0.45f;                  // s: how quickly it swings round behind a turn
  float top_height = 0.0f;                // m above the target in the top view; 0: no top view
  float min_distance = 2.0f;              // never pulled in closer than this
  float top_fov = 60.0f;                  // degrees the camera sees from top to bottom
  float top_max_height = 0.0f;            // m: the top view rises at most this high to
                                          // frame the goal (0: 3 × top_height)
  std::string frame_tag = game_names().goal_tag;  // the top view frames the nearest goal with
  std::string frame_type;                         // this tag, or carrying this component (bays)
  bool reverse_swing = false;                     // backing up, it swings round to look back
  int view = 0;                                   // 0 chase, 1 high chase, 2 top

  void SwitchView();
  void NextView();
  bool top_view() const { return view == kTop; }
  bool looking_back() const { return back_; }

  static constexpr int kChase = 0, kHigh = 1, kTop = 2;

  void start() override;
  void update(float dt) override;
  void on_enable() override;
  void on_disable() override;

  // The chase cameras now live: drawing between physics steps keeps each where
  // its update put it, whatever body it hangs from.
  static const std::vector<ChaseCamera*>& live();

 private:
  void target_pose(glm::vec3& position, glm::quat& rotation) const;
  glm::vec3 wanted(const glm::vec3& p, float yaw, glm::vec3& look) const;
  glm::vec3 over_top(const glm::vec3& p, float yaw) const;
  void place(const glm::vec3& at, const glm::vec3& look, float yaw);

  bool back_ = false;                         // swung round while backing up
  float back_for_ = 0.0f, ahead_for_ = 0.0f;  // s rolling back, or not
  bool placed_ = false;
  glm::vec3 position_{0.0f};
  glm::vec3 target_last_{0.0f};  // where the target was drawn at the last update
  // m/s: faster than any vehicle drives, so a move like this between two frames
  // is the target being put somewhere.
  static constexpr float kPlacedSpeed = 80.0f;
  float yaw_ = 0.0f;  // radians, the heading it sits behind
};

}  // namespace engine
