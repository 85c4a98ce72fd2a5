#pragma once
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// A backdrop drawn for the 16:9 design view that must still cover the
// screen's: on a wider or taller screen it is scaled up by as much as the view
// outgrows the design's, again when the screen changes. It scales about the
// point it shows at the view's centre when it starts, so that view keeps its
// middle; its parent may move it about (the menu slides it) as before.
class CoverView : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<CoverView>& c);

  void OnStart() override;
  void OnFrame() override;

 private:
  void Fit();
  plat::Vec3 base_, basePos_;
  plat::Vec2 about_;  // the point kept, in the parent's coordinates
  bool started_ = false;
  uint64_t screenSeen_ = 0;
};
