/*
 * Registers the canvas class and binds its order, space and scale fields by name.
 */
#include "platform/ui/Canvas.h"

namespace plat {

void Canvas::Reflect(ClassBuilder<Canvas>& c) {
  c.Field("sortOrder", &Canvas::sortOrder)
      .Field("worldSpace", &Canvas::worldSpace)
      .Field("unitsPerPixel", &Canvas::unitsPerPixel);
}

PLAT_REGISTER(Canvas);

}  // namespace plat
