#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Animator;
class SpriteRenderer;
}  // namespace plat

#include <cstdint>

// A background that sizes itself to the camera's view, again when the screen changes shape.
class ScaleBackGround : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<ScaleBackGround>& c);

  void OnStart() override;
  void OnFrame() override;

 private:
  void Fit();
  uint64_t screenSeen_ = 0;
};
