/*
 * Sets up and tears down the Box2D world and keeps the layer names and collision masks that go
 * with it. Start reads the project settings, logs and passes over bad ones, then creates the
 * world, its contact listener and one static body. Shutdown runs the other way: colliders and
 * bodies drop their pointers into the world before it is freed. Outside that span world_ is null,
 * so gravity() answers with the default and SetGravity does nothing.
 */
#include "platform/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {

using namespace physics_internal;

namespace {

PhysicsSystem* g_current = nullptr;
constexpr int kMaxLayers = 16;

}  // namespace

class PhysicsSystem::Listener : public b2ContactListener {
 public:
  explicit Listener(PhysicsSystem& s) : s_(s) {}
  // Box2D locks the world inside these calls: only record, deliver after the step.
  void BeginContact(b2Contact* c) override { s_.OnBegin(c); }
  void EndContact(b2Contact* c) override { s_.OnEnd(c); }
  void PreSolve(b2Contact* c, const b2Manifold*) override {
    // An object destroyed during a frame keeps its fixtures until the frame
    // ends; it must not push anything meanwhile.
    Collider* a = ColliderOf(c->GetFixtureA());
    Collider* b = ColliderOf(c->GetFixtureB());
    // Box2D enables a contact again at every update, so this has to be repeated each step.
    if ((a && a->object()->destroyed()) || (b && b->object()->destroyed())) c->SetEnabled(false);
  }

 private:
  PhysicsSystem& s_;
};

PLAT_SYSTEM(PhysicsSystem, SystemOrder::Physics);

// All bits set: every layer meets every other until Start clears the ignored pairs.
PhysicsSystem::PhysicsSystem() { std::fill(std::begin(masks_), std::end(masks_), uint16_t(0xFFFF)); }

PhysicsSystem::~PhysicsSystem() {
  if (g_current == this) g_current = nullptr;
  // listener_ is declared after world_ and so is destroyed before it; the world must not be left
  // pointing at it.
  if (world_) world_->SetContactListener(nullptr);
}

PhysicsSystem* PhysicsSystem::Current() { return g_current; }

void PhysicsSystem::Start(Engine& app) {
  g_current = this;
  const JsonValue cfg = app.project()["physics"];
  Vec2 gravity(0, -9.81f);
  if (cfg.Has("gravity")) {
    JsonValue g = cfg["gravity"];
    auto x = g[size_t(0)].AsNumber(), y = g[size_t(1)].AsNumber();
    if (g.IsArray() && g.Count() == 2 && x && y && Finite(float(*x)) && Finite(float(*y)))
      gravity = Vec2(float(*x), float(*y));
    else
      Log::Write("Physics gravity must be [x, y]; using [0, -9.81]");
  }
  if (cfg.Has("fixedStep")) {
    auto s = cfg["fixedStep"].AsNumber();
    if (s && *s > 0 && *s <= 1)
      fixedStep_ = float(*s);
    else
      Log::Write("Physics fixedStep must be a number of seconds in (0, 1]; using 0.02");
  }

  layers_ = app.world().settings().layers;
  // Index 15 is the last layer with a bit in a uint16_t; CategoryOf gives 0 from index 16 on.
  if (layers_.size() > size_t(kMaxLayers))
    Log::Write("Physics supports 16 layers; layers after '" + layers_[kMaxLayers - 1] + "' collide with nothing");
  JsonValue ignore = cfg["ignore"];
  for (size_t i = 0; i < ignore.Count(); ++i) {
    JsonValue pair = ignore[i];
    auto a = pair[size_t(0)].AsString(), b = pair[size_t(1)].AsString();
    int ia = a ? IndexOfLayer(*a) : -1, ib = b ? IndexOfLayer(*b) : -1;
    // masks_ has 16 entries, so both indices must be proved in range before the writes below.
    if (pair.Count() != 2 || ia < 0 || ib < 0 || ia >= kMaxLayers || ib >= kMaxLayers) {
      Log::Write("Physics ignore entry " + pair.Dump() + " does not name two physics layers");
      continue;
    }
    // Cleared on both sides to keep the table symmetric: ignoring layers 2 and 5 leaves masks_[2]
    // at 0xFFDF and masks_[5] at 0xFFFB.
    masks_[ia] = uint16_t(masks_[ia] & ~(1u << ib));
    masks_[ib] = uint16_t(masks_[ib] & ~(1u << ia));
  }

  world_ = std::make_unique<b2World>(B2(gravity));
  // Ray candidates kept from an earlier world hold fixture pointers that died with it; a new
  // version number stops them from matching.
  StaticShapesChanged();
  // Sleeping would leave a body hanging when the ground under it is switched
  // off; the game has few moving bodies, so keep them all awake.
  world_->SetAllowSleeping(false);
  listener_ = std::make_unique<Listener>(*this);
  world_->SetContactListener(listener_.get());
  // A default definition is a static body at the origin without rotation, so its local coordinates
  // equal world coordinates.
  b2BodyDef bd;
  static_ = world_->CreateBody(&bd);
}

void PhysicsSystem::Shutdown(Engine&) {
  // Must come first: colliders_ may still list forgotten colliders, which the loop below would
  // dereference.
  CompactColliders();
  doomedStatic_.clear();  // they go with the world
  for (Collider* c : colliders_) {
    c->fixtures_.clear();
    c->attached_ = nullptr;
    c->registered_ = false;
    c->object()->physicsShapes_ = 0;
  }
  for (RigidBody* rb : bodies_) {
    rb->body_ = nullptr;
    rb->registered_ = false;
  }
  colliders_.clear();
  dirty_.clear();
  bodies_.clear();
  events_.clear();
  pairs_.clear();
  limbo_.clear();
  if (world_) world_->SetContactListener(nullptr);
  // Frees every body and fixture, static_ included, which is why that pointer is only nulled.
  world_.reset();
  static_ = nullptr;
  if (g_current == this) g_current = nullptr;
}

int PhysicsSystem::IndexOfLayer(const std::string& name) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i] == name) return int(i);
  return -1;
}

void PhysicsSystem::Warn(const std::string& key, const std::string& line) {
  if (warned_.insert(key).second) Log::Write(line);
}

// One flag covers all problems of a collider: after the first is logged, a different one stays
// silent.
void PhysicsSystem::WarnShape(Collider& c, const std::string& problem) {
  if (c.warnedBad_) return;
  c.warnedBad_ = true;
  Log::Write(c.className() + " on " + c.object()->Path() + ": " + problem);
}

// Layer 3 gives 8; the range check also keeps a negative or oversized index out of the shift.
uint16_t PhysicsSystem::CategoryOf(int layer) {
  return layer >= 0 && layer < kMaxLayers ? uint16_t(1u << layer) : uint16_t(0);
}

// Both failures return 0, a mask with no layer in it, and are logged once per name.
int PhysicsSystem::LayerMask(const std::string& name) {
  int i = IndexOfLayer(name);
  if (i < 0) {
    Warn("layer:" + name, "No layer named '" + name + "' for a physics query");
    return 0;
  }
  if (i >= kMaxLayers) {
    Warn("layer:" + name, "Layer '" + name + "' is past the 16 physics layers");
    return 0;
  }
  return 1 << i;
}

Vec2 PhysicsSystem::gravity() const {
  if (!world_) return {0, -9.81f};
  b2Vec2 g = world_->GetGravity();
  return {g.x, g.y};
}

void PhysicsSystem::SetGravity(Vec2 g) {
  if (!world_) return;
  if (!Finite(g)) {
    Log::Write("Ignored a gravity that is not a finite number");
    return;
  }
  world_->SetGravity(B2(g));
}

}  // namespace plat
