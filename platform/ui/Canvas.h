#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

// The root of a UI tree. Its children are laid out in reference pixels (the
// project's design size) and drawn after the world.
//
// Screen space: the content is scaled by screen height / design height, and
// the canvas rect spans the whole screen width at that scale, so a layout made
// for the design size stays centred and edge-anchored parts stay at their
// edges at any aspect ratio. Canvases draw in increasing sortOrder.
//
// World space: the design-sized rect is centred on the object and placed in
// the world with the object's placement, one reference pixel being
// unitsPerPixel world units; it is drawn through the main camera, under the
// screen-space UI.
class Canvas : public Component {
 public:
  int sortOrder = 0;
  bool worldSpace = false;
  float unitsPerPixel = 1.0f / 108.0f;

  static void Reflect(ClassBuilder<Canvas>& c);
};

}  // namespace plat
