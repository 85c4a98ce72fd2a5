#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// Test control: tapping its object shows a toast; the banner is left alone.
class clickToShowBanner : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<clickToShowBanner>&) {}
  void OnPointerPress() override;
};
