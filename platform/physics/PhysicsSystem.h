#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Math.h"
#include "platform/physics/Physics.h"

class b2Body;
class b2Contact;
class b2Fixture;
class b2World;

namespace plat {

class Collider;
class RigidBody;

// Runs the 2D physics of an App on Box2D.
//
// Settings come from project.json "physics": "gravity" [x, y] (default
// [0, -9.81]), "fixedStep" seconds (default 0.02) and "ignore", a list of
// [layerA, layerB] pairs whose colliders pass through each other.
//
// The world advances in fixed steps of scaled game time (at most 8 a frame),
// so it stands still at time scale 0 and runs the same way on every headless
// run. Around each step: placements written by game code are applied to the
// bodies, the step runs, dynamic and kinematic bodies are written back, then
// contact events are delivered to the components of both objects (and of the
// objects holding their bodies), in the order the solver found them.
//
// One file per concept: PhysicsSystem.cpp (settings, layers, start and end),
// PhysicsStep.cpp (the step and its contacts), PhysicsBodies.cpp (bodies),
// PhysicsShapes.cpp (colliders' shape sync), PhysicsQueries.cpp (queries).
class PhysicsSystem : public EngineSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;
  // The running application's physics; nullptr when there is none.
  static PhysicsSystem* Current();

  void Start(Engine& app) override;
  void Simulate(Engine& app, float scaledDelta) override;
  void Shutdown(Engine& app) override;

  float fixedStep() const { return fixedStep_; }
  uint64_t stepCount() const { return steps_; }
  Vec2 gravity() const;
  void SetGravity(Vec2 g);
  int LayerMask(const std::string& name);
  // Category bit of a layer index; 0 for layers the physics cannot hold.
  static uint16_t CategoryOf(int layer);

  // Applies pending placements and shape changes; queries call it so they
  // see the world as game code left it.
  void Sync();
  bool OverlapCircle(Vec2 centre, float radius, int mask);
  std::vector<Collider*> OverlapPoint(Vec2 p);
  // Without Sync: see Physics::ObserveRayCast and ObserveBox.
  std::optional<RayHit> ObserveRayCast(Vec2 origin, Vec2 direction, float distance, int mask, bool triggers);
  std::vector<std::optional<RayHit>> ObserveRayCasts(const std::vector<Ray>& rays, int mask, bool triggers);
  std::vector<Collider*> ObserveBox(Vec2 low, Vec2 high, int mask);
  std::vector<Collider*> ObserveCircle(Vec2 centre, float radius, int mask);

  // Component plumbing.
  void AddCollider(Collider* c);
  void DisableCollider(Collider* c);
  void ForgetCollider(Collider* c);
  // Queues the collider for the next sync (it is checked against what it was built with).
  void MarkDirty(Collider* c);
  void AddBody(RigidBody* rb);
  void SetBodySimulated(RigidBody* rb, bool on);
  void ForgetBody(RigidBody* rb);
  Vec2 BodyVelocity(const RigidBody* rb) const;
  void SetBodyVelocity(RigidBody* rb, Vec2 v);
  void AddBodyImpulse(RigidBody* rb, Vec2 impulse);

 private:
  class Listener;
  enum class EventKind { TriggerEnter, TriggerLeave, ContactStart };
  struct Event {
    EventKind kind;
    Collider* a;
    Collider* b;
    Vec2 point, normal;  // solid contacts: normal points from a to b
    bool dead = false;
  };
  // Unordered: (a, b) and (b, a) give the same key.
  struct PairKey {
    Collider* a;
    Collider* b;
    static PairKey Of(Collider* x, Collider* y) {
      return std::less<Collider*>()(x, y) ? PairKey{x, y} : PairKey{y, x};
    }
    bool operator==(const PairKey&) const = default;
  };
  struct PairHash {
    size_t operator()(const PairKey& k) const {
      return std::hash<const void*>()(k.a) * 31 + std::hash<const void*>()(k.b);
    }
  };
  struct Limbo {
    PairKey key;
    Collider* a;
    Collider* b;
    bool sensor;
  };

  void Step();
  void Deliver();
  void DeliverTo(size_t eventIndex, Collider* self, Collider* other, bool selfIsA);
  void WriteBack();
  void ResolveLimbo();
  b2Body* EnsureBody(RigidBody* rb);
  void SyncBody(RigidBody& rb);
  void SyncCollider(Collider& c);
  void Rebuild(Collider& c);
  void MarkMoved(SceneObject* o);  // the colliders of a moved subtree
  void DestroyFixtures(Collider& c, bool rebuilding);
  void CompactColliders();
  void SweepStatic();
  void ApplyMass(RigidBody& rb);
  RigidBody* OwnerOf(const Collider& c) const;
  void RelativePose(const Collider& c, const RigidBody* owner, Vec2& pos, float& angle, Vec2& scale) const;
  void Purge(Collider* c);
  void OnBegin(b2Contact* contact);
  void OnEnd(b2Contact* contact);
  void Warn(const std::string& key, const std::string& line);
  void WarnShape(Collider& c, const std::string& problem);
  int IndexOfLayer(const std::string& name) const;

  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  b2Body* static_ = nullptr;
  std::vector<RigidBody*> bodies_;
  std::vector<Collider*> colliders_;
  std::vector<Collider*> dirty_;        // to sync, each once
  std::vector<Collider*> dirtyBatch_;   // the sync's own copy (kept for its storage)
  std::vector<SceneObject*> moved_;     // taken from the world at each sync
  uint64_t nextColliderSeq_ = 1;
  // Colliders gone since colliders_ was last compacted: erasing each at once
  // made leaving a map quadratic in its size.
  std::unordered_set<Collider*> forgotten_;
  // Fixtures of destroyed objects still on static_, removed at the next sync:
  // one by one when few (a pickup), else with the whole body (a scene left).
  std::vector<b2Fixture*> doomedStatic_;
  // Bumped whenever a shape on a non-moving body appears, goes, moves or
  // changes layer: what the ray batches keep of the static world is good
  // while it stands.
  uint64_t staticShapes_ = 0;
  void StaticShapesChanged() { ++staticShapes_; }
  struct RayCandidate {
    b2Fixture* fixture;
    int child;
    float box[4];  // its proxy's bounds: lower x, y, upper x, y
  };
  struct StaticRayCandidates {
    uint64_t version = ~uint64_t(0);
    float box[4] = {0, 0, 0, 0};
    int mask = 0;
    bool triggers = false;
    std::vector<RayCandidate> found;  // in the order Box2D's tree visits them
  } rayStatics_;
  std::vector<RayCandidate> rayCandidates_;
  std::vector<Event> events_;
  std::unordered_map<PairKey, int, PairHash> pairs_;
  std::vector<Limbo> limbo_;
  std::vector<std::string> layers_;
  std::unordered_set<std::string> warned_;
  uint16_t masks_[16];
  double accumulator_ = 0;
  float fixedStep_ = 0.02f;
  uint64_t steps_ = 0;
  bool structureDirty_ = false;
  bool rebuilding_ = false;
  bool delivering_ = false;
};

}  // namespace plat
