#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace plat {

class Collider;

// The nearest collider a ray meets.
struct RayHit {
  Collider* collider = nullptr;
  Vec2 point;       // where the ray enters it
  Vec2 normal;      // of the surface there, pointing back along the ray
  float distance = 0;
};

// One ray of a batch: from `origin` along `direction` for `distance`.
struct Ray {
  Vec2 origin;
  Vec2 direction;
  float distance = 0;
};

// Queries and settings of the running application's 2D physics. Layers are
// the project's named layers; a mask has bit (1 << index) per layer, and only
// the first 16 layers take part in physics.
//
// Queries see every switched-on collider, triggers included, at the
// placement objects have now (placements written since the last step count).
// Without a running physics they find nothing.
class Physics {
 public:
  // True when a collider on the named layer overlaps the circle. An unknown
  // layer name logs one line (once per name) and finds nothing.
  static bool OverlapCircle(Vec2 centre, float radius, const std::string& layerName);
  static bool OverlapCircle(Vec2 centre, float radius, int layerMask);
  // The mask of one named layer; 0 (and one log line per name) when unknown.
  static int LayerMask(const std::string& layerName);
  // Colliders whose area contains the point (edges have none), ordered by
  // their objects' creation.
  static std::vector<Collider*> OverlapPoint(Vec2 world);

  // Observing queries: they see the shapes as the last physics step left
  // them and apply nothing written since, so calling them never changes how
  // the run goes on (drivers and replays rely on that; see app/Driver.h).
  // A mask of -1 means every layer.
  //
  // The nearest collider on the mask that the ray from `origin` along
  // `direction` meets within `distance`; triggers only when asked. A ray that
  // starts inside a polygon or circle does not meet that one.
  static std::optional<RayHit> ObserveRayCast(Vec2 origin, Vec2 direction, float distance, int layerMask,
                                              bool triggers = false);
  // ObserveRayCast for each ray, in order, with one search of the physics
  // world for all of them: a row of short probes close together (the ground
  // ahead) costs one look-up instead of one per ray, and what does not move
  // is looked up again only when it changed or the rays left the bounds it
  // was found for. The points are ObserveRayCast's; where two colliders are
  // met at exactly the same fraction of a ray, either may be named.
  static std::vector<std::optional<RayHit>> ObserveRayCasts(const std::vector<Ray>& rays, int layerMask,
                                                            bool triggers = false);
  // Every collider on the mask (triggers included) whose shape overlaps the
  // circle, ordered by their objects' creation.
  static std::vector<Collider*> ObserveCircle(Vec2 centre, float radius, int layerMask = -1);
  // Every collider on the mask (triggers included) whose shape overlaps the
  // axis-aligned box from `low` to `high`, ordered by their objects' creation.
  static std::vector<Collider*> ObserveBox(Vec2 low, Vec2 high, int layerMask = -1);

  static void SetGravity(Vec2 g);
  static Vec2 gravity();
};

}  // namespace plat
