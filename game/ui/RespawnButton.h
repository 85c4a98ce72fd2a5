#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class UIImage;
class UIText;
}  // namespace plat

// The game-over panel's respawn button: shows how many respawns are owned
// each time it appears; with none it is greyed and the panel's line points
// to the shop instead, and a tap on it shakes it and says so.
class RespawnButton : public plat::Behaviour {
 public:
  plat::UIImage* art = nullptr;
  plat::UIText* count = nullptr;
  plat::SceneObject* shopHint = nullptr;
  // The panel's usual line, which the shop hint stands in for.
  plat::SceneObject* plainHint = nullptr;

  static void Reflect(plat::ClassBuilder<RespawnButton>& c);
  void OnEnable() override;
  void Refresh();
  // The respawn was refused for want of one.
  void Refused();
};
