#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// The boot scene's behaviour: applies the stored key bindings and full-screen
// choice, then hands over to the main menu at once.
class init : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<init>& c);
  void OnCreate() override;
  void OnStart() override;

 private:
  void LoadScene();
};
