#pragma once
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class Sprite;
}  // namespace plat

// On a UI image of the bunny (the HUD's progress marker, the result faces):
// shows the look of the stored skin ("bunny", 0..4) whenever it is shown. A
// stored number with no look keeps the scene's sprite.
class WornSkin : public plat::Behaviour {
 public:
  std::vector<plat::Sprite*> looks;

  static void Reflect(plat::ClassBuilder<WornSkin>& c);

  void OnEnable() override;
};
