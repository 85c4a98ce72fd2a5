#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Painter.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

// An orthographic camera looking along +z: an object with a greater z is
// farther away. Its object's x,y is the centre of the view; rotation is not
// applied.
//
// Screen points in this class follow the game's convention: pixels with the
// origin at the BOTTOM left, y up, z = depth in front of the camera.
class Camera : public Component {
 public:
  // Half the design view's height, in world units. The screen holds the
  // whole design view and more (Screen.h): on a screen narrower than the
  // design the view is taller than this, on a wider one wider.
  float halfHeight = 5;
  Color background{0, 0, 0, 1};   // the main camera clears the frame with it
  int depth = 0;

  Camera();
  ~Camera() override;
  static void Reflect(ClassBuilder<Camera>& c);

  // Every camera in existence, in creation order (visibility asks each frame,
  // so this must not walk the whole world).
  static const std::vector<Camera*>& All();

  // The first active camera on an object tagged "MainCamera", else the first
  // active camera; null when there is none.
  static Camera* Main();

  int pixelWidth() const;   // the screen size
  int pixelHeight() const;
  float aspect() const;
  float orthographicSize() const { return halfHeight; }
  // Screen pixels per world unit.
  float pixelsPerUnit() const;
  // Half the height the screen shows, in world units (halfHeight or more).
  float viewHalfHeight() const;
  // The view's width over the design view's (1 on screens up to the design's shape).
  float widthOverDesign() const;

  Vec3 ScreenToWorld(Vec3 screen) const;
  Vec3 WorldToScreen(Vec3 world) const;
  // A world point in painter pixels (origin top left, y down).
  Vec2 WorldToPixel(Vec3 world) const;
  // The world rectangle seen: x,y its bottom left corner, w,h its size.
  Rect ViewRect() const;
};

}  // namespace plat
