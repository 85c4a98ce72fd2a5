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

  // The bunny took the cup on `cup` (a cup's trigger, with or without this
  // behaviour) while the cup lock was free: counted first, then the sound,
  // the HUD's next cup icon ("getcup" + n) and its disappear animation.
  static void Take(plat::SceneObject* cup);
};
