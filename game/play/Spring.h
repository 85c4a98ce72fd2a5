#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Animator;
class SpriteRenderer;
}  // namespace plat

// A spring pad: after its push it keeps the pushed look.
class Spring : public plat::Behaviour {
 public:

  static void Reflect(plat::ClassBuilder<Spring>& c);

  void OnStart() override;
  void PushComplete();

 private:
  plat::Animator* anim = nullptr;
  plat::SpriteRenderer* spr = nullptr;
};
