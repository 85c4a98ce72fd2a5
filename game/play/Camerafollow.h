#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Animator;
class SpriteRenderer;
}  // namespace plat

// The gameplay camera: follows its target with a smoothed lag.
class Camerafollow : public plat::Behaviour {
 public:
  plat::SceneObject* target = nullptr;
  float smoothing = 5;

  static void Reflect(plat::ClassBuilder<Camerafollow>& c);

  void OnStart() override;
  void UpdateFlow();

 private:
  float Widening() const;
  plat::Vec3 offset;
  plat::Vec3 targetCamPos;
};
