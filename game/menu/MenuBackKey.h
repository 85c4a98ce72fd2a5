#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// Escape, the phone's back key, goes back one panel of the main menu through
// the same operations as the panels' back buttons. On the title panel, and
// while the background moves between panels, it does nothing.
class MenuBackKey : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<MenuBackKey>&) {}
  void OnFrame() override;
};
