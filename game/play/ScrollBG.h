#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Animator;
class SpriteRenderer;
}  // namespace plat

// A background whose shared material scrolls left while the run is on.
class ScrollBG : public plat::Behaviour {
 public:
  float speed = 0;

  static void Reflect(plat::ClassBuilder<ScrollBG>& c);

  void OnStart() override;
  void OnFrame() override;

 private:
  plat::SpriteRenderer* MyRenderer = nullptr;
};
