#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// Fills in the four records of every map of the chosen level each time the
// map selector is shown.
class ShowRecode : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<ShowRecode>& c) {}
  void OnEnable() override;
};
