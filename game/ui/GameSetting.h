#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Animator;
}  // namespace plat

// The settings button: each press flips the open flag and plays the button's
// open or close animation; ShowSettingOption (bound in the scene) makes the
// options panel follow the flag.
class GameSetting : public plat::Behaviour {
 public:
  plat::Animator* _anim = nullptr;
  bool showSetiing = false;
  plat::SceneObject* setiingOption = nullptr;

  static void Reflect(plat::ClassBuilder<GameSetting>& c);

  void OnStart() override;

  void ShowSetting();
  void ShowSettingOption();
};
