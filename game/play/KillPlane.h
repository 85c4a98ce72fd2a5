#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// Map data on a map's root: the height, in the map's own frame, below which
// the character has fallen past all of its ground and dies as on a hazard.
// tools/maps writes it a little under the lowest collider.
class KillPlane : public plat::Behaviour {
 public:
  float height = 0;

  static void Reflect(plat::ClassBuilder<KillPlane>& c);
};
