#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Animator;
class SpriteRenderer;
}  // namespace plat

// A background that sizes itself to the camera's view once.
class ScaleBackGround : public plat::Behaviour {
 public:

  static void Reflect(plat::ClassBuilder<ScaleBackGround>& c);

  void OnStart() override;
};
