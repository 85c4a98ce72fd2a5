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

  // The bunny took the carrot on `carrot` (a carrot's trigger, with or
  // without this behaviour): the run's count and the stored total first,
  // then the sound, the meter (1 / mapCarrots of it), the HUD counter and
  // the collect animation, which removes it.
  static void Take(plat::SceneObject* carrot, int mapCarrots);

 private:
  plat::SpriteRenderer* _spr = nullptr;
};
