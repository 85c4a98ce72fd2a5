#pragma once
// What the physics system's files share; nothing outside platform/physics/
// includes this.
#include <box2d/box2d.h>

#include <cmath>

#include "platform/core/Math.h"

namespace plat {

class Collider;

namespace physics_internal {

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(Vec2 v) { return Finite(v.x) && Finite(v.y); }
inline bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
inline b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }

inline float NonNegative(float v) { return Finite(v) && v > 0 ? v : 0; }

inline Collider* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

}  // namespace physics_internal
}  // namespace plat
