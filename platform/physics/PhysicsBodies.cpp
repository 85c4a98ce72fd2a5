/*
 * Creates, updates and destroys the Box2D bodies behind RigidBody components. EnsureBody makes a
 * body from the component's fields and records those values; SyncBody later compares fields with
 * the record and applies only what differs, including a placement written by game code. Velocity
 * and impulses given before the body exists wait in the component until EnsureBody applies them.
 * ForgetBody undoes the link and leaves the colliders to be synced anew.
 */
#include "platform/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace plat {

using namespace physics_internal;

namespace {

// Matches exact lower-case names. Anything else becomes dynamic with known false, so that the
// caller can log it.
b2BodyType TypeOf(const std::string& name, bool& known) {
  known = true;
  if (name == "dynamic") return b2_dynamicBody;
  if (name == "kinematic") return b2_kinematicBody;
  if (name == "static") return b2_staticBody;
  known = false;
  return b2_dynamicBody;
}

}  // namespace

// Bodies: a RigidBody's Box2D body, made on first use, and its type, mass,
// velocity and placement kept in step with the component.

b2Body* PhysicsSystem::EnsureBody(RigidBody* rb) {
  if (!world_) return nullptr;
  if (rb->body_) return rb->body_;
  SceneObject* o = rb->object();
  Vec3 p = o->position();
  // Scene angles are in degrees, Box2D's in radians: 90 becomes about 1.571.
  float angle = o->euler().z * kDegToRad;
  if (!Finite(p) || !Finite(angle)) {
    Warn("place:" + o->Path(), "RigidBody on " + o->Path() + " has a placement that is not a finite number");
    // Position and angle are reset together, as Box2D accepts only finite values in a body
    // definition.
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
  // The fields are recorded as written, not as corrected: an unknown type runs as dynamic but is
  // remembered by its own name, so SyncBody sees no change and does not set the type again.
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
  // Velocity goes first because setting it replaces what the body has; an impulse applied earlier
  // would be lost. Both are then cleared, so a body made again later does not receive them twice.
  if (rb->hasPendingVelocity_) rb->body_->SetLinearVelocity(B2(rb->pendingVelocity_));
  if (rb->pendingImpulse_ != Vec2()) rb->body_->ApplyLinearImpulseToCenter(B2(rb->pendingImpulse_), true);
  rb->hasPendingVelocity_ = false;
  rb->pendingImpulse_ = {};
  return rb->body_;
}

void PhysicsSystem::AddBody(RigidBody* rb) {
  if (b2Body* b = EnsureBody(rb)) {
    // EnsureBody may return a body made earlier and disabled since.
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
      // Fixtures go before the body: DestroyBody frees any still on it, and the collider would
      // keep pointers to them.
      DestroyFixtures(*c, false);
      c->attached_ = nullptr;
      c->built_ = false;
      // The collider outlives its body, so it is marked for the next sync, unattached and unbuilt.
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
  // Before the body exists this reports the last velocity set; waiting impulses are not included.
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

// Waiting impulses add up, whereas a waiting velocity is replaced by the next one set.
void PhysicsSystem::AddBodyImpulse(RigidBody* rb, Vec2 impulse) {
  if (rb->body_)
    rb->body_->ApplyLinearImpulseToCenter(B2(impulse), true);
  else
    rb->pendingImpulse_ = rb->pendingImpulse_ + impulse;
}

void PhysicsSystem::ApplyMass(RigidBody& rb) {
  b2Body* b = rb.body_;
  if (!b || b->GetType() != b2_dynamicBody) return;
  // Starts from the mass the shapes' densities give, so repeated calls do not build on an earlier
  // override.
  b->ResetMassData();
  bool set = Finite(rb.mass) && rb.mass > 0;
  b2MassData md;
  b->GetMassData(&md);
  // A mass that is zero, negative or not finite counts as not set, and the shapes' own mass
  // stands.
  if (!set && md.mass > 0) return;
  // Box2D leaves a body without area (no shapes, only edges) weightless, so
  // gravity would not move it; such a body weighs 1.
  float target = set ? rb.mass : 1.0f;
  // Keep the shapes' inertia, scaled to the set mass.
  if (md.mass > 0) md.I *= target / md.mass;
  // With shapes weighing 4 and an inertia of 2, a set mass of 2 halves the inertia to 1.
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
    // Raised just around SetType, which ends the touching contacts, then put back to its former
    // value in case it was already set.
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
    // SetType recomputes the mass from the shapes, which discards a set mass, so it is applied
    // again. SetFixedRotation below does the same.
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
  // An unchanged stamp means nobody has placed the object since the last sync, so the body's own
  // motion stands.
  if (stamp == rb.syncedStamp_) return;
  // Game code placed the object: the body goes there and keeps its velocity.
  rb.syncedStamp_ = stamp;
  Vec3 p = o->position();
  float angle = o->euler().z * kDegToRad;
  // The stamp is already recorded, so a bad placement is skipped once and not tried again until
  // the object is next placed.
  if (!Finite(p) || !Finite(angle)) {
    Warn("place:" + o->Path(), "RigidBody on " + o->Path() + " was placed at a position that is not a finite number");
    return;
  }
  b->SetTransform({p.x, p.y}, angle);
  if (b->GetType() == b2_staticBody) StaticShapesChanged();
  // SetTransform does not wake a sleeping body, which would otherwise hang at its new place
  // without falling.
  b->SetAwake(true);
  rb.syncedX_ = b->GetPosition().x;
  rb.syncedY_ = b->GetPosition().y;
  rb.syncedAngle_ = b->GetAngle();
}

}  // namespace plat
