#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Animator;
class SpriteRenderer;
}  // namespace plat

// A collectible cup; its disappear animation removes it.
class Cup : public plat::Behaviour {
 public:
  plat::Animator* _anim = nullptr;

  static void Reflect(plat::ClassBuilder<Cup>& c);

  void OnStart() override;
  void DestroyCup();
};
