#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// Test control: tapping its object shows a toast; the banner is left alone.
class clickToHideBanner : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<clickToHideBanner>&) {}
  void OnPointerPress() override;
};
