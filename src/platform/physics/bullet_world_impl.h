#pragma once
// The Bullet world behind PhysicsWorld. Its parts: keeping collision objects in
// step with the scene's colliders (bullet_scene_sync.cpp), vehicles
// (bullet_vehicles), trailer couplings (bullet_hitches), contacts
// (bullet_contacts), and the step itself with drawing between steps (here).
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/bullet_common.h"
#include "platform/physics/bullet_contacts.h"
#include "platform/physics/bullet_hitches.h"
#include "platform/physics/bullet_shapes.h"

namespace engine::bullet {

struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

class BulletWorld final : public PhysicsWorld {
 public:
  explicit BulletWorld(Engine& engine);
  ~BulletWorld() override;

  void scene_loaded(Scene& scene) override;
  void scene_unloading(Scene& scene) override;
  void step(Scene& scene, float dt, const VehicleInput& player) override;
  void begin_drawing(float alpha) override;
  void end_drawing() override;
  bool drawn_pose(const GameObject& object, float alpha, glm::vec3& position,
                  glm::quat& rotation) const override;
  float ray_fraction(const glm::vec3& from, const glm::vec3& to,
                     const GameObject* ignore) const override;

  // For benchmarks: the Bullet world as it stands, to step bare.
  btDiscreteDynamicsWorld& bullet() { return *world_; }
  std::uint64_t syncs() const { return syncs_; }
  void clock_bullet(double* seconds) { bullet_clock_ = seconds; }

 private:
  // ---- scene sync (bullet_scene_sync.cpp) ----
  struct Want;
  void gather(GameObject& o, std::vector<Want>& wants, std::map<const void*, std::size_t>& body_at);
  void reconcile(Scene& scene);
  void build(Entry& e, const btTransform& at, const btVector3& linear, const btVector3& angular);
  void apply_role(Entry& e);
  void switch_role(Entry& e, Role role);
  void rebuild(Entry& e, std::vector<Part> parts, const void* owner, Role role);
  void destroy(Entry& e);
  void clear();
  void wake_all();
  void remember(Entry& e);
  bool moved_by_code(const Entry& e) const;
  void place(Entry& e, const btTransform& object_at);
  void seat_loads_of(const GameObject* carrier);
  void seat(Entry& load);
  bool vehicle_changed(const Entry& e) const;

  // ---- the step (bullet_world.cpp) ----
  void before_step(float dt, const VehicleInput& player, bool moved);
  bool bodies_changed() const;
  void after_step(float dt);

  Engine& engine_;
  PairFilter filter_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  ShapeCache shapes_;
  Hitches hitches_;
  ContactTracker contacts_;

  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Entry>> entries_;    // creation order
  std::map<const void*, Entry*> by_key_;           // lookup only, never walked
  std::vector<Entry*> bodies_;                     // scene order
  std::vector<Entry*> carried_;                    // loads that sit on a carrier
  std::vector<Entry*> body_triggers_;              // triggers riding on a body
  std::uint64_t synced_live_ = ~std::uint64_t{0};  // the scene's physics version last synced
  std::uint64_t syncs_ = 0;                        // reconciles, for tests and benchmarks
  double* bullet_clock_ = nullptr;                 // benchmarks: Bullet's own step time
  std::uint64_t moves_seen_ = ~std::uint64_t{0};   // watched moves counted by then
  std::uint64_t next_serial_ = 0;
  std::uint64_t generation_ = 0;

  // Drawing: the stepped poses put back after.
  struct Saved {
    GameObject* object;
    glm::vec3 position;
    glm::quat rotation;
  };
  std::vector<Saved> saved_;
};

}  // namespace engine::bullet
