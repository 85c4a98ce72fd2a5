#include "platform/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

#ifdef MD_BOX2D_SHARED
// Box2D times the phases of every step for its profile (b2World::GetProfile),
// which the engine never reads; on Linux each reading is a gettimeofday, a
// dozen a step, a few per cent of a headless step. A shared Box2D calls its
// timer through the dynamic linker, so these definitions stand in for its
// own and the profile reads 0. (A static one, as in the page's build, keeps
// its own timer.)
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0; }
#endif

namespace plat {

using namespace physics_internal;

namespace {

constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
constexpr int kMaxStepsPerFrame = 8;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

}  // namespace

// The step: fixed steps of scaled game time, bodies written back, then the
// contacts Box2D reported delivered to both sides in the order it found them.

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

}  // namespace plat
