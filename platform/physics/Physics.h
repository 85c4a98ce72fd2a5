#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace plat {

class Collider;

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

  static void SetGravity(Vec2 g);
  static Vec2 gravity();
};

}  // namespace plat
