#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Animator;
class SpriteRenderer;
}  // namespace plat

// A collectible carrot: still until taken, flies to the bunny while the magnet is on.
class Carrot : public plat::Behaviour {
 public:
  plat::Animator* _anim = nullptr;
  plat::SceneObject* _target = nullptr;

  static void Reflect(plat::ClassBuilder<Carrot>& c);

  void OnCreate() override;
  void OnFrame() override;
  void Hide();

 private:
  plat::SpriteRenderer* _spr = nullptr;
};
