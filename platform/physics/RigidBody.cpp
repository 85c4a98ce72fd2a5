/*
 * Hands a body's velocity, impulses and enabled state to the current PhysicsSystem, and holds
 * velocity and impulse in pending fields while there is none. Disabling asks the system to stop
 * simulating the body; making the system forget it is left to the destructor.
 */
#include "platform/physics/RigidBody.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/scene/SceneObject.h"

namespace plat {

PLAT_REGISTER(RigidBody);

void RigidBody::Reflect(ClassBuilder<RigidBody>& c) {
  c.Field("bodyType", &RigidBody::bodyType)
      .Field("gravityScale", &RigidBody::gravityScale)
      .Field("fixedRotation", &RigidBody::fixedRotation)
      .Field("linearDamping", &RigidBody::linearDamping)
      .Field("mass", &RigidBody::mass);
}

RigidBody::~RigidBody() {
  // The system is looked up again here because it may already be gone when the body is destroyed.
  if (registered_)
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ForgetBody(this);
}

void RigidBody::OnEnable() {
  if (PhysicsSystem* s = PhysicsSystem::Current()) s->AddBody(this);
}

void RigidBody::OnDisable() {
  if (PhysicsSystem* s = PhysicsSystem::Current()) s->SetBodySimulated(this, false);
}

Vec2 RigidBody::velocity() const {
  if (PhysicsSystem* s = PhysicsSystem::Current()) return s->BodyVelocity(this);
  return hasPendingVelocity_ ? pendingVelocity_ : Vec2();
}

void RigidBody::SetVelocity(Vec2 v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
    Log::Write("Ignored a velocity that is not a finite number on " + (object() ? object()->Path() : className()));
    return;
  }
  if (PhysicsSystem* s = PhysicsSystem::Current()) {
    s->SetBodyVelocity(this, v);
    return;
  }
  // A later call replaces the pending velocity, whereas AddImpulse sums its pending impulses.
  pendingVelocity_ = v;
  hasPendingVelocity_ = true;
}

void RigidBody::AddImpulse(Vec2 impulse) {
  // A NaN added to pendingImpulse_ would survive all later additions, so it is dropped first.
  if (!std::isfinite(impulse.x) || !std::isfinite(impulse.y)) {
    Log::Write("Ignored an impulse that is not a finite number on " + (object() ? object()->Path() : className()));
    return;
  }
  if (PhysicsSystem* s = PhysicsSystem::Current()) {
    s->AddBodyImpulse(this, impulse);
    return;
  }
  pendingImpulse_ = pendingImpulse_ + impulse;
}

}  // namespace plat
