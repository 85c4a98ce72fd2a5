#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

class b2Body;

namespace plat {

// A simulated body. Colliders on its object and on children without a body
// of their own are its shapes.
//
// bodyType: "dynamic" (gravity, contacts, velocity), "kinematic" (moves by its
// velocity only) or "static". Game code may write the object's placement at
// any time: the body is moved there before the next physics step and keeps
// its velocity. After each step the physics writes dynamic and kinematic
// bodies' positions and z rotations back to their objects.
class RigidBody : public Component {
 public:
  std::string bodyType = "dynamic";
  float gravityScale = 1;
  bool fixedRotation = false;
  float linearDamping = 0;
  float mass = 0;  // 0: from the colliders' density and area

  static void Reflect(ClassBuilder<RigidBody>& c);
  ~RigidBody() override;

  // World units per second. Usable before the first step: a velocity set
  // while the body is not simulated yet is applied when it is.
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  void AddImpulse(Vec2 impulse);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  b2Body* body_ = nullptr;
  bool registered_ = false;
  // What the body was built with, to notice fields changed at run time.
  std::string builtType_;
  float builtGravity_ = 1, builtDamping_ = 0, builtMass_ = 0;
  bool builtFixed_ = false;
  bool warnedBad_ = false;
  // The placement the physics last wrote or read; anything else is a teleport.
  uint64_t syncedStamp_ = 0;
  float syncedX_ = 0, syncedY_ = 0, syncedAngle_ = 0;
  bool hasPendingVelocity_ = false;
  Vec2 pendingVelocity_;
  Vec2 pendingImpulse_;
};

}  // namespace plat
