#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
}  // namespace plat

// A result banner: every time it is shown it pops in with a bounce, then
// shows its buttons and stops game time behind it. Hidden, it shrinks to
// nothing and hides the buttons, so the next showing pops in again.
class YouWinImage : public plat::Behaviour {
 public:
  plat::SceneObject* buttonsToEnable = nullptr;

  static void Reflect(plat::ClassBuilder<YouWinImage>& c);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void PopIn();
  // Called by name when the pop-in tween ends.
  void Complete();
};
