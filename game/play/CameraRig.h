#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Camera;
}  // namespace plat

// What the gameplay camera follows (Camerafollow targets this object): the
// bunny's x exactly, and for y a running line, the height the bunny stands
// at. Inside the view the bunny moves freely around that line (hops and
// small bumps leave the view still); the line follows the ground the bunny
// stands on, jumps ahead to the ground a fall will land on, and the rig is
// never left so far behind that the bunny's box leaves the middle `band` of
// the view height, or rises past `ceiling` into the HUD's top row. A flight higher than the view (a spring) widens the view
// instead of leaving the ground behind, up to `maxZoom` times the scene's
// size (the bunny must stay readable: the backdrop does not shrink with the
// world); higher still, the rig follows the bunny up and closes faster on
// the way down, so what the bunny comes down on shows before it lands.
class CameraRig : public plat::Behaviour {
 public:
  plat::SceneObject* player = nullptr;
  plat::Camera* view = nullptr;
  float band = 0.7f;     // the share of the view height the bunny's box stays in
  float ceiling = 0.67f; // the share of the view height below the HUD's top row
  float headroom = 0.45f; // the ears above the box, kept below the ceiling too
  float margin = 0.25f;  // kept inside that band, world units
  float settle = 4;      // how fast the rig closes on the running line, per second
  float maxZoom = 3;     // the widest view, in multiples of the scene's

  static void Reflect(plat::ClassBuilder<CameraRig>& c);

  void OnStart() override;
  void OnFrame() override;

  // The ground a fall from `from` with vertical speed `vy` lands on, running
  // right at `speed`: the y of its surface, if a ray finds one.
  static bool LandingGround(plat::Vec2 from, float vy, float speed, float& groundY);
  // The lowest surface (ground, bridge or hazard top) up to 14 units ahead, no higher than from.y.
  static float LowestAhead(plat::Vec2 from);

 private:
  void Snap();
  void SetHalfHeight(float h);

  float line_ = 0;   // the running line: where the bunny stands, or will land
  float level_ = 0;  // the line the view is framed on, easing towards it
  float lift_ = 0;  // the camera's height above the rig, kept from the scene
  float baseHalf_ = 5;
  plat::Vec3 baseScale_;
  plat::Vec3 last_;
  bool started_ = false;
};
