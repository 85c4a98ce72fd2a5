#pragma once
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
}

// High-contrast hazards (a comfort setting): every hazard and every gap edge
// of the map gets a black outline and yellow-and-black stripes, so none is
// told from the ground by its colour alone. The marks are drawings only (no
// colliders), made the first time the setting is on and shown or hidden as
// it changes, mid-run too. GameManager adds it to the map it loads.
class HazardMarks : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<HazardMarks>& c);
  void OnFrame() override;

  // The marks made so far: one per hazard, one per gap edge.
  int hazards() const { return hazards_; }
  int edges() const { return edges_; }
  bool shown() const { return shown_; }

 private:
  void Build();
  plat::SceneObject* root_ = nullptr;
  int hazards_ = 0, edges_ = 0;
  bool shown_ = false;
};
