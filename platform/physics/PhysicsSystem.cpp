#include "platform/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

PhysicsSystem* g_current = nullptr;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
constexpr int kMaxStepsPerFrame = 8;
constexpr int kMaxLayers = 16;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Smallest usable polygon: Box2D asserts on slivers it cannot take a centroid of.
constexpr float kMinArea = 1e-5f;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec2 v) { return Finite(v.x) && Finite(v.y); }
bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }

Vec2 Rotate(Vec2 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Collider* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

b2BodyType TypeOf(const std::string& name, bool& known) {
  known = true;
  if (name == "dynamic") return b2_dynamicBody;
  if (name == "kinematic") return b2_kinematicBody;
  if (name == "static") return b2_staticBody;
  known = false;
  return b2_dynamicBody;
}

// True also when either side is not a number, so a shape built from a bad
// placement is rebuilt once the placement is usable again.
bool Differs(float a, float b, float tolerance) { return !(std::fabs(a - b) <= tolerance); }

float NonNegative(float v) { return Finite(v) && v > 0 ? v : 0; }

// Vertices with ghost neighbours continuing the first and last segment, so
// an open chain has no catch at its ends.
void AddChain(b2Body* body, b2FixtureDef& def, const std::vector<b2Vec2>& pts, bool loop,
              std::vector<b2Fixture*>& out) {
  b2ChainShape chain;
  if (loop) {
    chain.CreateLoop(pts.data(), int32(pts.size()));
  } else {
    size_t n = pts.size();
    b2Vec2 prev = pts[0] + (pts[0] - pts[1]);
    b2Vec2 next = pts[n - 1] + (pts[n - 1] - pts[n - 2]);
    chain.CreateChain(pts.data(), int32(n), prev, next);
  }
  def.shape = &chain;
  out.push_back(body->CreateFixture(&def));
}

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
    if ((a && a->object()->destroyed()) || (b && b->object()->destroyed())) c->SetEnabled(false);
  }

 private:
  PhysicsSystem& s_;
};

PLAT_SYSTEM(PhysicsSystem, SystemOrder::Physics);

PhysicsSystem::PhysicsSystem() { std::fill(std::begin(masks_), std::end(masks_), uint16_t(0xFFFF)); }

PhysicsSystem::~PhysicsSystem() {
  if (g_current == this) g_current = nullptr;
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
  if (layers_.size() > size_t(kMaxLayers))
    Log::Write("Physics supports 16 layers; layers after '" + layers_[kMaxLayers - 1] + "' collide with nothing");
  JsonValue ignore = cfg["ignore"];
  for (size_t i = 0; i < ignore.Count(); ++i) {
    JsonValue pair = ignore[i];
    auto a = pair[size_t(0)].AsString(), b = pair[size_t(1)].AsString();
    int ia = a ? IndexOfLayer(*a) : -1, ib = b ? IndexOfLayer(*b) : -1;
    if (pair.Count() != 2 || ia < 0 || ib < 0 || ia >= kMaxLayers || ib >= kMaxLayers) {
      Log::Write("Physics ignore entry " + pair.Dump() + " does not name two physics layers");
      continue;
    }
    masks_[ia] = uint16_t(masks_[ia] & ~(1u << ib));
    masks_[ib] = uint16_t(masks_[ib] & ~(1u << ia));
  }

  world_ = std::make_unique<b2World>(B2(gravity));
  StaticShapesChanged();
  // Sleeping would leave a body hanging when the ground under it is switched
  // off; the game has few moving bodies, so keep them all awake.
  world_->SetAllowSleeping(false);
  listener_ = std::make_unique<Listener>(*this);
  world_->SetContactListener(listener_.get());
  b2BodyDef bd;
  static_ = world_->CreateBody(&bd);
}

void PhysicsSystem::Shutdown(Engine&) {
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

void PhysicsSystem::WarnShape(Collider& c, const std::string& problem) {
  if (c.warnedBad_) return;
  c.warnedBad_ = true;
  Log::Write(c.className() + " on " + c.object()->Path() + ": " + problem);
}

uint16_t PhysicsSystem::CategoryOf(int layer) {
  return layer >= 0 && layer < kMaxLayers ? uint16_t(1u << layer) : uint16_t(0);
}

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

// ---- frame ----------------------------------------------------------------

void PhysicsSystem::Simulate(Engine&, float scaledDelta) {
  if (!world_) return;
  if (Finite(scaledDelta) && scaledDelta > 0) {
    // A frame within a tenth of a step of a whole number of steps counts as
    // exactly that many: with the step at the display's frame time, vsync
    // jitter then never gives a frame with no step or two (a visible judder).
    float d = scaledDelta;
    const float k = std::round(d / fixedStep_);
    if (k >= 1 && std::fabs(d - k * fixedStep_) <= 0.1f * fixedStep_) d = k * fixedStep_;
    accumulator_ += d;
  }
  int n = 0;
  // The tolerance keeps float frame times (1/60 s) from slipping a step a frame late.
  while (accumulator_ + 1e-6 >= fixedStep_ && n < kMaxStepsPerFrame) {
    accumulator_ -= fixedStep_;
    if (accumulator_ < 0) accumulator_ = 0;
    Step();
    ++n;
  }
  // A long stall is dropped rather than caught up over the next frames.
  if (accumulator_ >= fixedStep_) accumulator_ = 0;
  // Shapes switched off since the last step end their trigger pairs now.
  Deliver();
}

void PhysicsSystem::Step() {
  Sync();
  world_->Step(fixedStep_, kVelocityIterations, kPositionIterations);
  ++steps_;
  WriteBack();
  ResolveLimbo();
  Deliver();
}

void PhysicsSystem::WriteBack() {
  for (RigidBody* rb : bodies_) {
    b2Body* b = rb->body_;
    if (!b || !b->IsEnabled() || b->GetType() == b2_staticBody) continue;
    SceneObject* o = rb->object();
    if (!o || o->destroyed()) continue;
    b2Vec2 p = b->GetPosition();
    float a = b->GetAngle();
    bool moved = p.x != rb->syncedX_ || p.y != rb->syncedY_;
    bool turned = a != rb->syncedAngle_;
    if (!moved && !turned) continue;
    if (moved) o->SetPosition({p.x, p.y, o->position().z});
    if (turned) {
      Vec3 e = o->euler();
      o->SetEuler({e.x, e.y, a * kRadToDeg});
    }
    rb->syncedX_ = p.x;
    rb->syncedY_ = p.y;
    rb->syncedAngle_ = a;
    rb->syncedStamp_ = o->placementStamp();
  }
}

void PhysicsSystem::ResolveLimbo() {
  // Pairs that ended because a shape was rebuilt and did not touch again in
  // this step really ended.
  for (const Limbo& l : limbo_)
    if (!pairs_.count(l.key) && l.sensor) events_.push_back({EventKind::TriggerLeave, l.a, l.b, {}, {}});
  limbo_.clear();
}

void PhysicsSystem::Deliver() {
  if (delivering_) return;  // a handler's query may add events; the running loop takes them
  delivering_ = true;
  // Index loop: handlers may switch shapes off, which appends leave events.
  for (size_t i = 0; i < events_.size(); ++i) {
    if (events_[i].dead) continue;
    Collider* a = events_[i].a;
    Collider* b = events_[i].b;
    if (a->object()->destroyed() || b->object()->destroyed()) continue;
    DeliverTo(i, a, b, true);
    // The first side's handlers may have destroyed either object.
    if (events_[i].dead || a->object()->destroyed() || b->object()->destroyed()) continue;
    DeliverTo(i, b, a, false);
  }
  events_.clear();
  delivering_ = false;
}

void PhysicsSystem::DeliverTo(size_t i, Collider* self, Collider* other, bool selfIsA) {
  const EventKind kind = events_[i].kind;
  Contact contact;
  if (kind == EventKind::ContactStart) {
    contact.other = other;
    contact.otherObject = other->object();
    contact.otherTag = other->object()->tag();
    contact.point = events_[i].point;
    contact.normal = selfIsA ? events_[i].normal * -1.0f : events_[i].normal;
  }
  // The collider's own object, then the object holding its body.
  SceneObject* targets[2] = {self->object(), self->attached_ ? self->attached_->object() : nullptr};
  if (targets[1] == targets[0]) targets[1] = nullptr;
  for (SceneObject* o : targets) {
    // A purged event means a collider of it is gone, and maybe its objects too.
    if (events_[i].dead) return;
    if (!o) continue;
    for (size_t k = 0; k < o->components().size(); ++k) {
      if (events_[i].dead) return;
      if (o->destroyed() || !o->activeInHierarchy() || other->object()->destroyed()) break;
      Component* comp = o->components()[k].get();
      if (!comp->isActiveAndEnabled()) continue;
      switch (kind) {
        case EventKind::TriggerEnter: comp->OnTriggerEnter(other); break;
        case EventKind::TriggerLeave: comp->OnTriggerLeave(other); break;
        case EventKind::ContactStart: comp->OnContactStart(contact); break;
      }
    }
  }
}

// ---- contacts -------------------------------------------------------------

void PhysicsSystem::OnBegin(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider* a = ColliderOf(fa);
  Collider* b = ColliderOf(fb);
  if (!a || !b || a == b) return;
  // Colliders made of several fixtures (split polygons, edges) touch once.
  PairKey key = PairKey::Of(a, b);
  if (pairs_[key]++ > 0) return;
  for (size_t i = 0; i < limbo_.size(); ++i)
    if (limbo_[i].key == key) {
      limbo_.erase(limbo_.begin() + long(i));
      return;  // a rebuilt shape still touches: nothing started
    }
  bool sensor = fa->IsSensor() || fb->IsSensor();
  Event e{sensor ? EventKind::TriggerEnter : EventKind::ContactStart, a, b, {}, {}};
  if (!sensor) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    int32 n = contact->GetManifold()->pointCount;
    if (n > 0) {
      b2Vec2 p = wm.points[0];
      for (int32 k = 1; k < n; ++k) p += wm.points[k];
      p *= 1.0f / float(n);
      e.point = {p.x, p.y};
    } else {
      b2Vec2 p = 0.5f * (fa->GetBody()->GetPosition() + fb->GetBody()->GetPosition());
      e.point = {p.x, p.y};
    }
    e.normal = {wm.normal.x, wm.normal.y};
  }
  events_.push_back(e);
}

void PhysicsSystem::OnEnd(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider* a = ColliderOf(fa);
  Collider* b = ColliderOf(fb);
  if (!a || !b || a == b) return;
  PairKey key = PairKey::Of(a, b);
  auto it = pairs_.find(key);
  if (it == pairs_.end()) return;
  if (--it->second > 0) return;
  pairs_.erase(it);
  bool sensor = fa->IsSensor() || fb->IsSensor();
  if (rebuilding_) {
    limbo_.push_back({key, a, b, sensor});
    return;
  }
  if (sensor) events_.push_back({EventKind::TriggerLeave, a, b, {}, {}});
}

void PhysicsSystem::Purge(Collider* c) {
  for (Event& e : events_)
    if (e.a == c || e.b == c) e.dead = true;
  std::erase_if(pairs_, [c](const auto& p) { return p.first.a == c || p.first.b == c; });
  std::erase_if(limbo_, [c](const Limbo& l) { return l.a == c || l.b == c; });
}

// ---- bodies ---------------------------------------------------------------

b2Body* PhysicsSystem::EnsureBody(RigidBody* rb) {
  if (!world_) return nullptr;
  if (rb->body_) return rb->body_;
  SceneObject* o = rb->object();
  Vec3 p = o->position();
  float angle = o->euler().z * kDegToRad;
  if (!Finite(p) || !Finite(angle)) {
    Warn("place:" + o->Path(), "RigidBody on " + o->Path() + " has a placement that is not a finite number");
    p = Vec3();
    angle = 0;
  }
  b2BodyDef bd;
  bool known = true;
  bd.type = TypeOf(rb->bodyType, known);
  if (!known)
    Warn("type:" + o->Path(), "RigidBody on " + o->Path() + " has an unknown bodyType '" + rb->bodyType + "'; using dynamic");
  bd.position = {p.x, p.y};
  bd.angle = angle;
  bd.gravityScale = Finite(rb->gravityScale) ? rb->gravityScale : 1.0f;
  bd.fixedRotation = rb->fixedRotation;
  bd.linearDamping = NonNegative(rb->linearDamping);
  bd.enabled = rb->isActiveAndEnabled();
  bd.userData.pointer = reinterpret_cast<uintptr_t>(rb);
  rb->body_ = world_->CreateBody(&bd);
  StaticShapesChanged();
  rb->builtType_ = rb->bodyType;
  rb->builtGravity_ = rb->gravityScale;
  rb->builtDamping_ = rb->linearDamping;
  rb->builtFixed_ = rb->fixedRotation;
  rb->builtMass_ = rb->mass;
  rb->syncedStamp_ = o->placementStamp();
  rb->syncedX_ = rb->body_->GetPosition().x;
  rb->syncedY_ = rb->body_->GetPosition().y;
  rb->syncedAngle_ = rb->body_->GetAngle();
  if (!rb->registered_) {
    bodies_.push_back(rb);
    rb->registered_ = true;
  }
  structureDirty_ = true;
  if (rb->hasPendingVelocity_) rb->body_->SetLinearVelocity(B2(rb->pendingVelocity_));
  if (rb->pendingImpulse_ != Vec2()) rb->body_->ApplyLinearImpulseToCenter(B2(rb->pendingImpulse_), true);
  rb->hasPendingVelocity_ = false;
  rb->pendingImpulse_ = {};
  return rb->body_;
}

void PhysicsSystem::AddBody(RigidBody* rb) {
  if (b2Body* b = EnsureBody(rb)) {
    b->SetEnabled(true);
    StaticShapesChanged();
  }
}

void PhysicsSystem::SetBodySimulated(RigidBody* rb, bool on) {
  if (rb->body_ && world_) {
    rb->body_->SetEnabled(on);
    StaticShapesChanged();
  }
}

void PhysicsSystem::ForgetBody(RigidBody* rb) {
  if (!world_) return;
  CompactColliders();
  for (Collider* c : colliders_)
    if (c->attached_ == rb) {
      DestroyFixtures(*c, false);
      c->attached_ = nullptr;
      c->built_ = false;
      MarkDirty(c);
    }
  if (rb->body_) world_->DestroyBody(rb->body_);
  StaticShapesChanged();
  rb->body_ = nullptr;
  std::erase(bodies_, rb);
  rb->registered_ = false;
  structureDirty_ = true;
}

Vec2 PhysicsSystem::BodyVelocity(const RigidBody* rb) const {
  if (!rb->body_) return rb->hasPendingVelocity_ ? rb->pendingVelocity_ : Vec2();
  b2Vec2 v = rb->body_->GetLinearVelocity();
  return {v.x, v.y};
}

void PhysicsSystem::SetBodyVelocity(RigidBody* rb, Vec2 v) {
  if (rb->body_)
    rb->body_->SetLinearVelocity(B2(v));
  else {
    rb->pendingVelocity_ = v;
    rb->hasPendingVelocity_ = true;
  }
}

void PhysicsSystem::AddBodyImpulse(RigidBody* rb, Vec2 impulse) {
  if (rb->body_)
    rb->body_->ApplyLinearImpulseToCenter(B2(impulse), true);
  else
    rb->pendingImpulse_ = rb->pendingImpulse_ + impulse;
}

void PhysicsSystem::ApplyMass(RigidBody& rb) {
  b2Body* b = rb.body_;
  if (!b || b->GetType() != b2_dynamicBody) return;
  b->ResetMassData();
  bool set = Finite(rb.mass) && rb.mass > 0;
  b2MassData md;
  b->GetMassData(&md);
  if (!set && md.mass > 0) return;
  // Box2D leaves a body without area (no shapes, only edges) weightless, so
  // gravity would not move it; such a body weighs 1.
  float target = set ? rb.mass : 1.0f;
  // Keep the shapes' inertia, scaled to the set mass.
  if (md.mass > 0) md.I *= target / md.mass;
  md.mass = target;
  b->SetMassData(&md);
}

void PhysicsSystem::SyncBody(RigidBody& rb) {
  b2Body* b = rb.body_;
  if (!b) return;
  SceneObject* o = rb.object();
  if (o->destroyed()) return;
  if (rb.bodyType != rb.builtType_) {
    bool known = true;
    b2BodyType t = TypeOf(rb.bodyType, known);
    if (!known)
      Warn("type:" + o->Path(), "RigidBody on " + o->Path() + " has an unknown bodyType '" + rb.bodyType + "'; using dynamic");
    // Changing the type drops the body's contacts. Rebuilt shapes make the
    // next step look for them again, so pairs that still touch go on.
    bool was = rebuilding_;
    rebuilding_ = true;
    b->SetType(t);
    StaticShapesChanged();
    rebuilding_ = was;
    rb.builtType_ = rb.bodyType;
    CompactColliders();
    for (Collider* c : colliders_)
      if (c->attached_ == &rb) {
        c->built_ = false;
        MarkDirty(c);
      }
    ApplyMass(rb);
  }
  if (rb.gravityScale != rb.builtGravity_) {
    b->SetGravityScale(Finite(rb.gravityScale) ? rb.gravityScale : 1.0f);
    rb.builtGravity_ = rb.gravityScale;
  }
  if (rb.linearDamping != rb.builtDamping_) {
    b->SetLinearDamping(NonNegative(rb.linearDamping));
    rb.builtDamping_ = rb.linearDamping;
  }
  if (rb.fixedRotation != rb.builtFixed_) {
    b->SetFixedRotation(rb.fixedRotation);
    rb.builtFixed_ = rb.fixedRotation;
    ApplyMass(rb);
  }
  if (rb.mass != rb.builtMass_) {
    rb.builtMass_ = rb.mass;
    ApplyMass(rb);
  }
  uint64_t stamp = o->placementStamp();
  if (stamp == rb.syncedStamp_) return;
  // Game code placed the object: the body goes there and keeps its velocity.
  rb.syncedStamp_ = stamp;
  Vec3 p = o->position();
  float angle = o->euler().z * kDegToRad;
  if (!Finite(p) || !Finite(angle)) {
    Warn("place:" + o->Path(), "RigidBody on " + o->Path() + " was placed at a position that is not a finite number");
    return;
  }
  b->SetTransform({p.x, p.y}, angle);
  if (b->GetType() == b2_staticBody) StaticShapesChanged();
  b->SetAwake(true);
  rb.syncedX_ = b->GetPosition().x;
  rb.syncedY_ = b->GetPosition().y;
  rb.syncedAngle_ = b->GetAngle();
}

// ---- colliders ------------------------------------------------------------

void PhysicsSystem::AddCollider(Collider* c) {
  if (!world_) return;
  if (!c->registered_) {
    // A new collider may sit where a forgotten one was: compact first.
    CompactColliders();
    colliders_.push_back(c);
    c->registered_ = true;
    ++c->object()->physicsShapes_;
    c->physSeq_ = nextColliderSeq_++;
  }
  c->wanted_ = true;
  c->built_ = false;  // shapes are made at the next step or query
  MarkDirty(c);
}

void PhysicsSystem::MarkDirty(Collider* c) {
  if (c->dirty_ || !c->registered_) return;
  c->dirty_ = true;
  dirty_.push_back(c);
}

void PhysicsSystem::DisableCollider(Collider* c) {
  if (!world_) return;
  c->wanted_ = false;
  c->built_ = false;
  DestroyFixtures(*c, false);
  // A destroyed collider's pairs end without calls: nothing may name it later.
  if (c->object()->destroyed()) Purge(c);
}

void PhysicsSystem::ForgetCollider(Collider* c) {
  if (!world_) return;
  DestroyFixtures(*c, false);
  Purge(c);
  // Dropped from colliders_ and dirty_ at the next compaction, in one pass.
  if (c->registered_) {
    forgotten_.insert(c);
    --c->object()->physicsShapes_;
  }
  c->dirty_ = false;
  c->registered_ = false;
  c->attached_ = nullptr;
}

void PhysicsSystem::DestroyFixtures(Collider& c, bool rebuilding) {
  if (c.fixtures_.empty()) return;
  StaticShapesChanged();
  bool was = rebuilding_;
  rebuilding_ = rebuilding;
  bool gone = !rebuilding && c.object()->destroyed();
  for (b2Fixture* f : c.fixtures_) {
    if (gone && f->GetBody() == static_) {
      // Nothing may reach the collider through it until it is swept.
      f->GetUserData().pointer = 0;
      doomedStatic_.push_back(f);
    } else {
      f->GetBody()->DestroyFixture(f);
    }
  }
  c.fixtures_.clear();
  rebuilding_ = was;
  // Removing a fixture resets the body's mass from density.
  if (c.attached_) ApplyMass(*c.attached_);
}

RigidBody* PhysicsSystem::OwnerOf(const Collider& c) const {
  for (SceneObject* o = c.object(); o; o = o->parent())
    if (auto* rb = o->Get<RigidBody>()) return rb;
  return nullptr;
}

void PhysicsSystem::RelativePose(const Collider& c, const RigidBody* owner, Vec2& pos, float& angle,
                                 Vec2& scale) const {
  SceneObject* o = c.object();
  Vec3 wp = o->position();
  Vec3 ws = o->worldScale();
  float wa = o->euler().z;
  scale = {ws.x, ws.y};
  if (!owner) {
    pos = {wp.x, wp.y};
    angle = wa;
    return;
  }
  SceneObject* bo = owner->object();
  Vec3 bp = bo->position();
  float ba = bo->euler().z;
  pos = Rotate({wp.x - bp.x, wp.y - bp.y}, -ba);
  angle = wa - ba;
}

void PhysicsSystem::CompactColliders() {
  if (forgotten_.empty()) return;
  auto gone = [this](Collider* c) { return forgotten_.count(c) > 0; };
  std::erase_if(colliders_, gone);
  std::erase_if(dirty_, gone);
  forgotten_.clear();
}

void PhysicsSystem::SweepStatic() {
  if (doomedStatic_.empty()) return;
  StaticShapesChanged();
  // Box2D finds a fixture to destroy by walking its body's list, so removing
  // a map's thousands one by one is quadratic; past a few the whole body goes
  // and what still lives on it is rebuilt on a new one.
  constexpr size_t kOneByOne = 64;
  bool was = rebuilding_;
  rebuilding_ = true;  // pairs of rebuilt survivors carry on
  if (doomedStatic_.size() <= kOneByOne) {
    for (b2Fixture* f : doomedStatic_) static_->DestroyFixture(f);
  } else {
    CompactColliders();
    for (Collider* c : colliders_)
      if (!c->fixtures_.empty() && c->fixtures_.front()->GetBody() == static_) {
        c->fixtures_.clear();
        c->built_ = false;
        MarkDirty(c);  // built again on the new body by this sync
      }
    world_->DestroyBody(static_);
    b2BodyDef bd;
    static_ = world_->CreateBody(&bd);
  }
  rebuilding_ = was;
  doomedStatic_.clear();
}

void PhysicsSystem::Sync() {
  if (!world_) return;
  SweepStatic();
  CompactColliders();
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
  if (structureDirty_) {
    // A body appeared or went: colliders may belong to another one now.
    structureDirty_ = false;
    for (Collider* c : colliders_)
      if (c->built_ && OwnerOf(*c) != c->attached_) {
        c->built_ = false;
        MarkDirty(c);
      }
  }
  // Only the colliders under objects that moved (or changed layer) since the
  // last sync are looked at; a frame does not visit the level's geometry.
  if (World* w = World::Current()) {
    w->TakeMoved(moved_);
    for (SceneObject* o : moved_) MarkMoved(o);
    moved_.clear();
  }
  if (dirty_.empty()) return;
  // In registration order, as a sync over every collider would go.
  dirtyBatch_.swap(dirty_);
  dirty_.clear();
  std::sort(dirtyBatch_.begin(), dirtyBatch_.end(), [](Collider* a, Collider* b) { return a->physSeq_ < b->physSeq_; });
  for (Collider* c : dirtyBatch_) c->dirty_ = false;
  for (size_t i = 0; i < dirtyBatch_.size(); ++i) {
    Collider* c = dirtyBatch_[i];
    if (c) SyncCollider(*c);
  }
  dirtyBatch_.clear();
}

void PhysicsSystem::MarkMoved(SceneObject* o) {
  if (o->destroyed()) return;
  if (o->physicsShapes_ > 0)
    for (auto& comp : o->components())
      if (auto* c = As<Collider>(comp.get())) MarkDirty(c);
  for (SceneObject* ch : o->children()) MarkMoved(ch);
}

void PhysicsSystem::SyncCollider(Collider& c) {
  if (!c.wanted_ || c.object()->destroyed()) return;
  bool rebuild = !c.built_;
  uint64_t stamp = c.object()->placementStamp();
  if (!rebuild && stamp != c.knownStamp_) {
    c.knownStamp_ = stamp;
    RigidBody* owner = OwnerOf(c);
    if (owner != c.attached_) {
      rebuild = true;
    } else {
      Vec2 pos, scale;
      float angle;
      RelativePose(c, owner, pos, angle, scale);
      rebuild = Differs(pos.x, c.builtPos_.x, 1e-4f) || Differs(pos.y, c.builtPos_.y, 1e-4f) ||
                Differs(angle, c.builtAngle_, 1e-3f) || Differs(scale.x, c.builtScale_.x, 1e-5f) ||
                Differs(scale.y, c.builtScale_.y, 1e-5f);
    }
  }
  // != on floats: a field set to NaN compares unequal and rebuilds every
  // step, which the shape checks then refuse with a single log line.
  if (!rebuild)
    rebuild = c.isTrigger != c.builtTrigger_ || c.offset != c.builtOffset_ || c.friction != c.builtFriction_ ||
              c.bounciness != c.builtBounciness_ || c.density != c.builtDensity_ || c.ShapeFieldsChanged();
  if (rebuild) {
    Rebuild(c);
    return;
  }
  int layer = c.object()->layer();
  if (layer != c.builtLayer_) {
    c.builtLayer_ = layer;
    b2Filter filter;
    filter.categoryBits = CategoryOf(layer);
    filter.maskBits = filter.categoryBits ? masks_[layer] : 0;
    for (b2Fixture* f : c.fixtures_) f->SetFilterData(filter);
    StaticShapesChanged();
  }
}

void PhysicsSystem::Rebuild(Collider& c) {
  StaticShapesChanged();
  DestroyFixtures(c, true);
  SceneObject* o = c.object();
  RigidBody* owner = OwnerOf(c);
  c.built_ = true;
  c.knownStamp_ = o->placementStamp();
  c.attached_ = owner;
  c.builtTrigger_ = c.isTrigger;
  c.builtOffset_ = c.offset;
  c.builtFriction_ = c.friction;
  c.builtBounciness_ = c.bounciness;
  c.builtDensity_ = c.density;
  c.RememberShapeFields();
  c.builtLayer_ = o->layer();
  RelativePose(c, owner, c.builtPos_, c.builtAngle_, c.builtScale_);
  b2Body* body = owner ? EnsureBody(owner) : static_;
  if (!body) return;

  // Shape points go through the object's placement to the world, then into
  // the body's frame (Box2D bodies carry no scale).
  Vec2 bodyPos;
  float bodyAngle = 0;
  if (owner) {
    Vec3 bp = owner->object()->position();
    bodyPos = {bp.x, bp.y};
    bodyAngle = owner->object()->euler().z;
  }
  auto toBody = [&](Vec2 local) {
    Vec3 w = o->TransformPoint({local.x, local.y, 0});
    return owner ? Rotate(Vec2(w.x, w.y) - bodyPos, -bodyAngle) : Vec2(w.x, w.y);
  };

  b2FixtureDef def;
  def.friction = NonNegative(c.friction);
  def.restitution = NonNegative(c.bounciness);
  def.density = NonNegative(c.density);
  def.isSensor = c.isTrigger;
  def.filter.categoryBits = CategoryOf(c.builtLayer_);
  def.filter.maskBits = def.filter.categoryBits ? masks_[c.builtLayer_] : 0;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&c);

  std::string problem;
  ColliderOutline ol = c.Outline();
  switch (ol.kind) {
    case ColliderOutline::Kind::Circle: {
      Vec3 s = o->worldScale();
      float r = ol.radius * std::max(std::fabs(s.x), std::fabs(s.y));
      Vec2 centre = toBody(ol.centre);
      if (!Finite(r) || r <= 0 || !Finite(centre)) {
        problem = "its radius is not a positive number";
        break;
      }
      b2CircleShape circle;
      circle.m_p = B2(centre);
      circle.m_radius = r;
      def.shape = &circle;
      c.fixtures_.push_back(body->CreateFixture(&def));
      break;
    }
    case ColliderOutline::Kind::Polygon: {
      std::vector<Vec2> pts;
      for (Vec2 p : ol.points) pts.push_back(toBody(p));
      if (!std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return Finite(p); })) {
        problem = "its points are not finite numbers";
        break;
      }
      pts = geom::DropCollinear(geom::Weld(pts, b2_linearSlop, true), b2_linearSlop * 0.5f);
      if (pts.size() < 3 || geom::SignedArea(geom::ConvexHull(pts)) < kMinArea) {
        problem = "its outline has no area";
        break;
      }
      std::vector<std::vector<Vec2>> pieces;
      if (!geom::Decompose(pts, b2_maxPolygonVertices, pieces)) {
        WarnShape(c, "it is not a simple polygon, so the hull of its points stands in");
        pieces.clear();
        geom::Decompose(geom::ConvexHull(pts), b2_maxPolygonVertices, pieces);
      }
      for (auto& piece : pieces) {
        std::vector<Vec2> hull = geom::ConvexHull(piece);
        bool ok = hull.size() >= 3 && geom::SignedArea(hull) >= kMinArea;
        for (size_t i = 0; ok && i < hull.size(); ++i) {
          Vec2 d = hull[(i + 1) % hull.size()] - hull[i];
          ok = d.x * d.x + d.y * d.y > b2_linearSlop * b2_linearSlop;
        }
        if (!ok) continue;  // a sliver of the split; the rest holds the shape
        std::vector<b2Vec2> v;
        for (Vec2 p : hull) v.push_back(B2(p));
        b2PolygonShape poly;
        poly.Set(v.data(), int32(v.size()));
        def.shape = &poly;
        c.fixtures_.push_back(body->CreateFixture(&def));
      }
      if (c.fixtures_.empty()) problem = "its outline has no usable area";
      break;
    }
    case ColliderOutline::Kind::Edge: {
      std::vector<Vec2> pts;
      for (Vec2 p : ol.points) pts.push_back(toBody(p));
      if (!std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return Finite(p); })) {
        problem = "its points are not finite numbers";
        break;
      }
      // Box2D asserts on chain points closer than its slop.
      pts = geom::Weld(pts, 2 * b2_linearSlop, ol.loop);
      bool loop = ol.loop && pts.size() >= 3;
      if (pts.size() < 2) {
        problem = "it needs two points apart";
        break;
      }
      // Chains are solid on one side only: the same line listed both ways is
      // solid on both, and stays smooth over its inner corners.
      std::vector<b2Vec2> fwd, back;
      for (Vec2 p : pts) fwd.push_back(B2(p));
      back.assign(fwd.rbegin(), fwd.rend());
      AddChain(body, def, fwd, loop, c.fixtures_);
      AddChain(body, def, back, loop, c.fixtures_);
      break;
    }
  }
  if (!problem.empty()) WarnShape(c, "it has no shape: " + problem);
  if (owner) ApplyMass(*owner);
}

// ---- queries --------------------------------------------------------------

bool PhysicsSystem::OverlapCircle(Vec2 centre, float radius, int mask) {
  if (!world_ || !Finite(centre) || !Finite(radius) || radius < 0 || mask == 0) return false;
  Sync();
  struct Query : b2QueryCallback {
    b2CircleShape circle;
    uint16_t mask = 0;
    bool hit = false;
    std::vector<b2Fixture*> seen;
    bool ReportFixture(b2Fixture* f) override {
      // Chains are reported once per overlapping segment without saying which.
      if (std::find(seen.begin(), seen.end(), f) != seen.end()) return true;
      seen.push_back(f);
      Collider* c = ColliderOf(f);
      if (!c || c->object()->destroyed() || !(f->GetFilterData().categoryBits & mask)) return true;
      b2Transform id;
      id.SetIdentity();
      for (int32 k = 0; k < f->GetShape()->GetChildCount(); ++k)
        if (b2TestOverlap(&circle, 0, f->GetShape(), k, id, f->GetBody()->GetTransform())) {
          hit = true;
          return false;
        }
      return true;
    }
  } q;
  q.circle.m_p = B2(centre);
  q.circle.m_radius = radius;
  q.mask = uint16_t(mask);
  b2AABB box;
  box.lowerBound = {centre.x - radius, centre.y - radius};
  box.upperBound = {centre.x + radius, centre.y + radius};
  world_->QueryAABB(&q, box);
  return q.hit;
}

std::vector<Collider*> PhysicsSystem::OverlapPoint(Vec2 p) {
  std::vector<Collider*> out;
  if (!world_ || !Finite(p)) return out;
  Sync();
  struct Query : b2QueryCallback {
    b2Vec2 p;
    std::vector<Collider*>* out;
    bool ReportFixture(b2Fixture* f) override {
      Collider* c = ColliderOf(f);
      if (!c || c->object()->destroyed()) return true;
      if (std::find(out->begin(), out->end(), c) != out->end()) return true;
      if (f->TestPoint(p)) out->push_back(c);
      return true;
    }
  } q;
  q.p = B2(p);
  q.out = &out;
  b2AABB box;
  box.lowerBound = {p.x - 1e-4f, p.y - 1e-4f};
  box.upperBound = {p.x + 1e-4f, p.y + 1e-4f};
  world_->QueryAABB(&q, box);
  std::stable_sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->object()->id() < b->object()->id(); });
  return out;
}

std::optional<RayHit> PhysicsSystem::ObserveRayCast(Vec2 origin, Vec2 direction, float distance, int mask,
                                                    bool triggers) {
  float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (!world_ || !Finite(origin) || !Finite(direction) || !Finite(distance) || distance <= 0 || len <= 0 || mask == 0)
    return std::nullopt;
  struct Cast : b2RayCastCallback {
    uint16_t mask = 0;
    bool triggers = false;
    b2Fixture* best = nullptr;
    b2Vec2 point, normal;
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
      Collider* c = ColliderOf(f);
      if (!c || c->object()->destroyed() || !(f->GetFilterData().categoryBits & mask)) return -1;
      if (f->IsSensor() && !triggers) return -1;
      best = f;
      point = p;
      normal = n;
      fraction = frac;
      return frac;  // clip to the nearest so far
    }
  } cast;
  cast.mask = uint16_t(mask);
  cast.triggers = triggers;
  b2Vec2 from = B2(origin);
  b2Vec2 to(origin.x + direction.x / len * distance, origin.y + direction.y / len * distance);
  world_->RayCast(&cast, from, to);
  if (!cast.best) return std::nullopt;
  RayHit hit;
  hit.collider = ColliderOf(cast.best);
  hit.point = {cast.point.x, cast.point.y};
  hit.normal = {cast.normal.x, cast.normal.y};
  hit.distance = cast.fraction * distance;
  return hit;
}

std::vector<std::optional<RayHit>> PhysicsSystem::ObserveRayCasts(const std::vector<Ray>& rays, int mask,
                                                                  bool triggers) {
  std::vector<std::optional<RayHit>> hits(rays.size());
  if (!world_ || mask == 0 || rays.empty()) return hits;
  // Each ray as Box2D's own cast sets it up, and the bounds of them all.
  struct Segment {
    b2RayCastInput input;
    b2AABB box;
    bool usable = false;
  };
  std::vector<Segment> segs(rays.size());
  b2AABB all;
  all.lowerBound = all.upperBound = b2Vec2(0, 0);
  bool any = false;
  for (size_t i = 0; i < rays.size(); ++i) {
    const Ray& r = rays[i];
    float len = std::sqrt(r.direction.x * r.direction.x + r.direction.y * r.direction.y);
    if (!Finite(r.origin) || !Finite(r.direction) || !Finite(r.distance) || r.distance <= 0 || len <= 0) continue;
    Segment& s = segs[i];
    s.input.p1 = B2(r.origin);
    s.input.p2 = b2Vec2(r.origin.x + r.direction.x / len * r.distance, r.origin.y + r.direction.y / len * r.distance);
    s.input.maxFraction = 1;
    s.box.lowerBound = b2Min(s.input.p1, s.input.p2);
    s.box.upperBound = b2Max(s.input.p1, s.input.p2);
    s.usable = true;
    if (any) {
      all.Combine(s.box);
    } else {
      all = s.box;
      any = true;
    }
  }
  if (!any) return hits;

  // Every shape the rays could meet. Shapes that do not move are kept from
  // the last batch while none of them changed and the rays stay inside the
  // bounds they were looked up for (a row of probes moves a little a frame);
  // those of moving bodies are looked at anew. The filter is the single
  // cast's, applied before the shape tests instead of after.
  const uint16_t category = uint16_t(mask);
  auto usable = [&](b2Fixture* f) {
    Collider* c = ColliderOf(f);
    return c && !c->object()->destroyed() && (f->GetFilterData().categoryBits & category) &&
           (triggers || !f->IsSensor());
  };
  StaticRayCandidates& st = rayStatics_;
  const bool inside = st.box[0] <= all.lowerBound.x && st.box[1] <= all.lowerBound.y &&
                      all.upperBound.x <= st.box[2] && all.upperBound.y <= st.box[3];
  if (st.version != staticShapes_ || st.mask != mask || st.triggers != triggers || !inside) {
    const b2Vec2 grow(0.25f * (all.upperBound.x - all.lowerBound.x) + 2,
                      0.25f * (all.upperBound.y - all.lowerBound.y) + 2);
    b2AABB wide;
    wide.lowerBound = all.lowerBound - grow;
    wide.upperBound = all.upperBound + grow;
    st.version = staticShapes_;
    st.mask = mask;
    st.triggers = triggers;
    st.box[0] = wide.lowerBound.x, st.box[1] = wide.lowerBound.y;
    st.box[2] = wide.upperBound.x, st.box[3] = wide.upperBound.y;
    st.found.clear();
    struct Query {
      const b2BroadPhase* broadPhase;
      std::vector<RayCandidate>* found;
      bool QueryCallback(int32 proxyId) {
        auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        if (proxy->fixture->GetBody()->GetType() != b2_staticBody) return true;
        const b2AABB& a = proxy->aabb;
        found->push_back({proxy->fixture, proxy->childIndex, {a.lowerBound.x, a.lowerBound.y, a.upperBound.x, a.upperBound.y}});
        return true;
      }
    } query{&world_->GetContactManager().m_broadPhase, &st.found};
    query.broadPhase->Query(&query, wide);
  }
  std::vector<RayCandidate>& candidates = rayCandidates_;
  candidates.clear();
  for (const RayCandidate& c : st.found)
    if (usable(c.fixture)) candidates.push_back(c);
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      if (!usable(f)) continue;
      for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        const b2AABB& a = f->GetAABB(child);
        if (b2TestOverlap(a, all))
          candidates.push_back({f, child, {a.lowerBound.x, a.lowerBound.y, a.upperBound.x, a.upperBound.y}});
      }
    }
  }

  for (size_t i = 0; i < rays.size(); ++i) {
    const Segment& s = segs[i];
    if (!s.usable) continue;
    const RayCandidate* best = nullptr;
    b2RayCastOutput bestOut{};
    for (const RayCandidate& c : candidates) {
      if (c.box[0] > s.box.upperBound.x || c.box[1] > s.box.upperBound.y || s.box.lowerBound.x > c.box[2] ||
          s.box.lowerBound.y > c.box[3])
        continue;
      b2RayCastOutput out;
      // As in Box2D's own cast: a later shape met at the same fraction
      // replaces an earlier one (its clipping accepts equal fractions), and a
      // hit at the origin ends the cast. Kept static shapes come first, so
      // on such a tie the collider named may differ from a single cast's.
      if (c.fixture->RayCast(&out, s.input, c.child) && (!best || out.fraction <= bestOut.fraction)) {
        best = &c;
        bestOut = out;
        if (out.fraction == 0) break;
      }
    }
    if (!best) continue;
    const float fraction = bestOut.fraction;
    const b2Vec2 point = (1.0f - fraction) * s.input.p1 + fraction * s.input.p2;
    RayHit hit;
    hit.collider = ColliderOf(best->fixture);
    hit.point = {point.x, point.y};
    hit.normal = {bestOut.normal.x, bestOut.normal.y};
    hit.distance = fraction * rays[i].distance;
    hits[i] = hit;
  }
  return hits;
}

namespace {
// The colliders on `mask` whose shapes overlap `shape` (world frame) inside `aabb`, by creation.
std::vector<Collider*> OverlapShape(b2World& world, const b2Shape& shape, const b2AABB& aabb, int mask) {
  std::vector<Collider*> out;
  struct Query : b2QueryCallback {
    const b2Shape* shape = nullptr;
    uint16_t mask = 0;
    std::vector<Collider*>* out = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      Collider* c = ColliderOf(f);
      if (!c || c->object()->destroyed() || !(f->GetFilterData().categoryBits & mask)) return true;
      if (std::find(out->begin(), out->end(), c) != out->end()) return true;
      b2Transform id;
      id.SetIdentity();
      for (int32 k = 0; k < f->GetShape()->GetChildCount(); ++k)
        if (b2TestOverlap(shape, 0, f->GetShape(), k, id, f->GetBody()->GetTransform())) {
          out->push_back(c);
          break;
        }
      return true;
    }
  } q;
  q.shape = &shape;
  q.mask = uint16_t(mask);
  q.out = &out;
  world.QueryAABB(&q, aabb);
  std::stable_sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->object()->id() < b->object()->id(); });
  return out;
}
}  // namespace

std::vector<Collider*> PhysicsSystem::ObserveBox(Vec2 low, Vec2 high, int mask) {
  if (!world_ || !Finite(low) || !Finite(high) || high.x < low.x || high.y < low.y || mask == 0) return {};
  // A box too thin for Box2D's polygon still finds what touches it.
  b2PolygonShape box;
  float hw = std::max((high.x - low.x) / 2, 1e-3f), hh = std::max((high.y - low.y) / 2, 1e-3f);
  box.SetAsBox(hw, hh, b2Vec2((low.x + high.x) / 2, (low.y + high.y) / 2), 0);
  b2AABB aabb;
  aabb.lowerBound = B2(low);
  aabb.upperBound = B2(high);
  return OverlapShape(*world_, box, aabb, mask);
}

std::vector<Collider*> PhysicsSystem::ObserveCircle(Vec2 centre, float radius, int mask) {
  if (!world_ || !Finite(centre) || !Finite(radius) || radius < 0 || mask == 0) return {};
  b2CircleShape circle;
  circle.m_p = B2(centre);
  circle.m_radius = radius;
  b2AABB aabb;
  aabb.lowerBound = {centre.x - radius, centre.y - radius};
  aabb.upperBound = {centre.x + radius, centre.y + radius};
  return OverlapShape(*world_, circle, aabb, mask);
}

}  // namespace plat
