/*
 * Forwards static calls to the PhysicsSystem that is current between its Start and Shutdown, and
 * answers with neutral values when there is none. OverlapCircle and OverlapPoint sync pending
 * changes into the physics world first; the Observe calls skip that sync.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/PhysicsSystem.h"

namespace plat {

// A mask of 0 covers both an unknown name and a layer past the first 16.
bool Physics::OverlapCircle(Vec2 centre, float radius, const std::string& layerName) {
  PhysicsSystem* s = PhysicsSystem::Current();
  if (!s) return false;
  int mask = s->LayerMask(layerName);
  return mask != 0 && s->OverlapCircle(centre, radius, mask);
}

bool Physics::OverlapCircle(Vec2 centre, float radius, int layerMask) {
  PhysicsSystem* s = PhysicsSystem::Current();
  return s && s->OverlapCircle(centre, radius, layerMask);
}

int Physics::LayerMask(const std::string& layerName) {
  PhysicsSystem* s = PhysicsSystem::Current();
  return s ? s->LayerMask(layerName) : 0;
}

std::vector<Collider*> Physics::OverlapPoint(Vec2 world) {
  PhysicsSystem* s = PhysicsSystem::Current();
  return s ? s->OverlapPoint(world) : std::vector<Collider*>{};
}

// Only the heading of direction counts: from (0,10) along (0,-2) for distance 5 the ray ends at
// (0,5).
std::optional<RayHit> Physics::ObserveRayCast(Vec2 origin, Vec2 direction, float distance, int layerMask,
                                              bool triggers) {
  PhysicsSystem* s = PhysicsSystem::Current();
  return s ? s->ObserveRayCast(origin, direction, distance, layerMask, triggers) : std::nullopt;
}

// One entry per ray even without a system, so callers can index the result like rays.
std::vector<std::optional<RayHit>> Physics::ObserveRayCasts(const std::vector<Ray>& rays, int layerMask,
                                                            bool triggers) {
  PhysicsSystem* s = PhysicsSystem::Current();
  return s ? s->ObserveRayCasts(rays, layerMask, triggers) : std::vector<std::optional<RayHit>>(rays.size());
}

std::vector<Collider*> Physics::ObserveCircle(Vec2 centre, float radius, int layerMask) {
  PhysicsSystem* s = PhysicsSystem::Current();
  return s ? s->ObserveCircle(centre, radius, layerMask) : std::vector<Collider*>{};
}

std::vector<Collider*> Physics::ObserveBox(Vec2 low, Vec2 high, int layerMask) {
  PhysicsSystem* s = PhysicsSystem::Current();
  return s ? s->ObserveBox(low, high, layerMask) : std::vector<Collider*>{};
}

// Dropped, not remembered, when no system is current; Start then takes gravity from the project.
void Physics::SetGravity(Vec2 g) {
  if (PhysicsSystem* s = PhysicsSystem::Current()) s->SetGravity(g);
}

// The fallback equals the gravity Start uses when the project sets none.
Vec2 Physics::gravity() {
  PhysicsSystem* s = PhysicsSystem::Current();
  return s ? s->gravity() : Vec2(0, -9.81f);
}

}  // namespace plat
