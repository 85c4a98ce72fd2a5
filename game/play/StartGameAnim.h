#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
}  // namespace plat

// Sits beside the gameplay manager: the start animation calls `Ready` at its
// end, which restarts game time, switches the manager's animator off and
// hides the two captions if they are still up.
class StartGameAnim : public plat::Behaviour {
 public:
  plat::SceneObject* ready = nullptr;
  plat::SceneObject* go = nullptr;

  static void Reflect(plat::ClassBuilder<StartGameAnim>& c);

  void Ready();
};
