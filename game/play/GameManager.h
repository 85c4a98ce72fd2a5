#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// The gameplay scene's manager. So far it holds the part of the selection
// state that the menus share with gameplay; the run itself comes with the
// gameplay scene.
class GameManager : public plat::Behaviour {
 public:
  // Set when the player leaves a map through the shop button.
  static bool loadShopFromGamePlay;
  static void Reflect(plat::ClassBuilder<GameManager>& c);
};
