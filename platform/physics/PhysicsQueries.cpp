/*
 * Answers overlap and ray questions by letting Box2D's broad phase pick fixtures whose boxes come
 * near, then testing the exact shapes. A fixture leads back to its Collider through its user data,
 * and fixtures with no collider or a destroyed object are passed over. The Overlap methods call
 * Sync first, so pending collider changes count; the Observe methods change no shapes, so they
 * miss whatever has not been synced. ObserveRayCasts also keeps static candidates in rayStatics_
 * between calls, which stays valid only while staticShapes_ tracks every change to static
 * fixtures.
 */
#include "platform/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace plat {

using namespace physics_internal;

// Queries: overlaps that sync first, and the observing ray casts and shape
// tests that see the shapes as the last step left them.

bool PhysicsSystem::OverlapCircle(Vec2 centre, float radius, int mask) {
  if (!world_ || !Finite(centre) || !Finite(radius) || radius < 0 || mask == 0) return false;
  // Must run before the query, since it may destroy and create fixtures. Pairs that end because a
  // shape is rebuilt here wait in limbo_ until the next step shows whether they still touch, so
  // asking a question does not by itself report a leave.
  Sync();
  struct Query : b2QueryCallback {
    b2CircleShape circle;
    uint16_t mask = 0;
    bool hit = false;
    std::vector<b2Fixture*> seen;
    bool ReportFixture(b2Fixture* f) override {
      // Chains are reported once per overlapping segment without saying which.
      if (std::find(seen.begin(), seen.end(), f) != seen.end()) return true;
      seen.push_back(f);
      Collider* c = ColliderOf(f);
      if (!c || c->object()->destroyed() || !(f->GetFilterData().categoryBits & mask)) return true;
      // The circle is already in world coordinates, so it takes the identity transform while the
      // fixture's shape takes its body's.
      b2Transform id;
      id.SetIdentity();
      // The broad phase compares boxes only, so the shapes need an exact test. A circle of radius
      // 1 at the origin has a box reaching (1, 1), yet a small shape at (0.9, 0.9) is about 1.27
      // away and must be refused.
      for (int32 k = 0; k < f->GetShape()->GetChildCount(); ++k)
        if (b2TestOverlap(&circle, 0, f->GetShape(), k, id, f->GetBody()->GetTransform())) {
          hit = true;
          return false;
        }
      return true;
    }
  } q;
  q.circle.m_p = B2(centre);
  q.circle.m_radius = radius;
  // Box2D's category bits are 16 wide: a mask of -1 becomes 0xFFFF and matches any category, while
  // bits above the fifteenth are dropped.
  q.mask = uint16_t(mask);
  b2AABB box;
  box.lowerBound = {centre.x - radius, centre.y - radius};
  box.upperBound = {centre.x + radius, centre.y + radius};
  world_->QueryAABB(&q, box);
  return q.hit;
}

// Takes no mask and includes triggers. Edge colliders are not found, because a Box2D chain has no
// inside and its TestPoint is false.
std::vector<Collider*> PhysicsSystem::OverlapPoint(Vec2 p) {
  std::vector<Collider*> out;
  if (!world_ || !Finite(p)) return out;
  Sync();
  struct Query : b2QueryCallback {
    b2Vec2 p;
    std::vector<Collider*>* out;
    bool ReportFixture(b2Fixture* f) override {
      Collider* c = ColliderOf(f);
      if (!c || c->object()->destroyed()) return true;
      // A polygon split into pieces has several fixtures with one Collider, which is listed once.
      // A piece that misses the point adds nothing, so a later piece can still add it.
      if (std::find(out->begin(), out->end(), c) != out->end()) return true;
      if (f->TestPoint(p)) out->push_back(c);
      return true;
    }
  } q;
  q.p = B2(p);
  q.out = &out;
  b2AABB box;
  box.lowerBound = {p.x - 1e-4f, p.y - 1e-4f};
  box.upperBound = {p.x + 1e-4f, p.y + 1e-4f};
  world_->QueryAABB(&q, box);
  // The broad phase reports in tree order, which depends on how the tree was built; sorting by
  // object id gives callers a repeatable order.
  std::stable_sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->object()->id() < b->object()->id(); });
  return out;
}

std::optional<RayHit> PhysicsSystem::ObserveRayCast(Vec2 origin, Vec2 direction, float distance, int mask,
                                                    bool triggers) {
  float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (!world_ || !Finite(origin) || !Finite(direction) || !Finite(distance) || distance <= 0 || len <= 0 || mask == 0)
    return std::nullopt;
  struct Cast : b2RayCastCallback {
    uint16_t mask = 0;
    bool triggers = false;
    b2Fixture* best = nullptr;
    b2Vec2 point, normal;
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
      Collider* c = ColliderOf(f);
      // Returning -1 makes Box2D ignore the fixture and go on, where 0 would end the cast. The
      // collider can be null here: DestroyFixtures clears the pointer of static fixtures that wait
      // for SweepStatic, and no Sync has run to remove them.
      if (!c || c->object()->destroyed() || !(f->GetFilterData().categoryBits & mask)) return -1;
      if (f->IsSensor() && !triggers) return -1;
      // Hits do not arrive in order of distance. Each accepted one shortens the ray, so a later
      // report cannot be farther and simply overwrites this.
      best = f;
      point = p;
      normal = n;
      fraction = frac;
      return frac;  // clip to the nearest so far
    }
  } cast;
  cast.mask = uint16_t(mask);
  cast.triggers = triggers;
  b2Vec2 from = B2(origin);
  // The direction need not be a unit vector. With direction (3, 4) and distance 10, len is 5 and
  // the ray ends at origin + (6, 8); a hit at fraction 0.25 is then 2.5 away.
  b2Vec2 to(origin.x + direction.x / len * distance, origin.y + direction.y / len * distance);
  world_->RayCast(&cast, from, to);
  if (!cast.best) return std::nullopt;
  RayHit hit;
  hit.collider = ColliderOf(cast.best);
  hit.point = {cast.point.x, cast.point.y};
  hit.normal = {cast.normal.x, cast.normal.y};
  hit.distance = cast.fraction * distance;
  return hit;
}

std::vector<std::optional<RayHit>> PhysicsSystem::ObserveRayCasts(const std::vector<Ray>& rays, int mask,
                                                                  bool triggers) {
  // Results line up with rays by index; a miss or an unusable ray leaves its slot empty.
  std::vector<std::optional<RayHit>> hits(rays.size());
  if (!world_ || mask == 0 || rays.empty()) return hits;
  // Each ray as Box2D's own cast sets it up, and the bounds of them all.
  struct Segment {
    b2RayCastInput input;
    b2AABB box;
    bool usable = false;
  };
  std::vector<Segment> segs(rays.size());
  b2AABB all;
  all.lowerBound = all.upperBound = b2Vec2(0, 0);
  bool any = false;
  for (size_t i = 0; i < rays.size(); ++i) {
    const Ray& r = rays[i];
    float len = std::sqrt(r.direction.x * r.direction.x + r.direction.y * r.direction.y);
    if (!Finite(r.origin) || !Finite(r.direction) || !Finite(r.distance) || r.distance <= 0 || len <= 0) continue;
    Segment& s = segs[i];
    s.input.p1 = B2(r.origin);
    s.input.p2 = b2Vec2(r.origin.x + r.direction.x / len * r.distance, r.origin.y + r.direction.y / len * r.distance);
    s.input.maxFraction = 1;
    s.box.lowerBound = b2Min(s.input.p1, s.input.p2);
    s.box.upperBound = b2Max(s.input.p1, s.input.p2);
    s.usable = true;
    // The first usable ray replaces the zero box instead of extending it, which would pull the
    // world origin into the bounds.
    if (any) {
      all.Combine(s.box);
    } else {
      all = s.box;
      any = true;
    }
  }
  if (!any) return hits;

  // Every shape the rays could meet. Shapes that do not move are kept from
  // the last batch while none of them changed and the rays stay inside the
  // bounds they were looked up for (a row of probes moves a little a frame);
  // those of moving bodies are looked at anew. The filter is the single
  // cast's, applied before the shape tests instead of after.
  const uint16_t category = uint16_t(mask);
  // Runs over the kept static shapes on each call too, so an object destroyed since the lookup is
  // dropped even when the list is reused.
  auto usable = [&](b2Fixture* f) {
    Collider* c = ColliderOf(f);
    return c && !c->object()->destroyed() && (f->GetFilterData().categoryBits & category) &&
           (triggers || !f->IsSensor());
  };
  StaticRayCandidates& st = rayStatics_;
  // The kept entries are raw fixture pointers, so reusing them after a static fixture is destroyed
  // would read freed memory. That is why DestroyFixtures and SweepStatic call StaticShapesChanged
  // before destroying anything; new code that removes static fixtures must do the same.
  const bool inside = st.box[0] <= all.lowerBound.x && st.box[1] <= all.lowerBound.y &&
                      all.upperBound.x <= st.box[2] && all.upperBound.y <= st.box[3];
  if (st.version != staticShapes_ || st.mask != mask || st.triggers != triggers || !inside) {
    // Each side grows by a quarter of the extent plus 2. Rays spanning x 0 to 8 on one level are
    // looked up from -4 to 12, so the row can shift 4 units sideways before another lookup.
    const b2Vec2 grow(0.25f * (all.upperBound.x - all.lowerBound.x) + 2,
                      0.25f * (all.upperBound.y - all.lowerBound.y) + 2);
    b2AABB wide;
    wide.lowerBound = all.lowerBound - grow;
    wide.upperBound = all.upperBound + grow;
    st.version = staticShapes_;
    st.mask = mask;
    st.triggers = triggers;
    st.box[0] = wide.lowerBound.x, st.box[1] = wide.lowerBound.y;
    st.box[2] = wide.upperBound.x, st.box[3] = wide.upperBound.y;
    st.found.clear();
    struct Query {
      const b2BroadPhase* broadPhase;
      std::vector<RayCandidate>* found;
      bool QueryCallback(int32 proxyId) {
        // The broad phase holds one proxy per child, so asking it directly names the chain
        // segment, which the world's own query does not. The ray test below needs that child
        // index.
        auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        if (proxy->fixture->GetBody()->GetType() != b2_staticBody) return true;
        const b2AABB& a = proxy->aabb;
        found->push_back({proxy->fixture, proxy->childIndex, {a.lowerBound.x, a.lowerBound.y, a.upperBound.x, a.upperBound.y}});
        return true;
      }
    } query{&world_->GetContactManager().m_broadPhase, &st.found};
    query.broadPhase->Query(&query, wide);
  }
  // A member buffer reused between calls to save allocations. The best pointer below points into
  // it, so it must not grow during the ray loop.
  std::vector<RayCandidate>& candidates = rayCandidates_;
  candidates.clear();
  for (const RayCandidate& c : st.found)
    if (usable(c.fixture)) candidates.push_back(c);
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    // Static bodies are covered by the kept list. A disabled body has no proxies, so GetAABB on
    // its fixtures would be invalid.
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      if (!usable(f)) continue;
      for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        const b2AABB& a = f->GetAABB(child);
        if (b2TestOverlap(a, all))
          candidates.push_back({f, child, {a.lowerBound.x, a.lowerBound.y, a.upperBound.x, a.upperBound.y}});
      }
    }
  }

  for (size_t i = 0; i < rays.size(); ++i) {
    const Segment& s = segs[i];
    if (!s.usable) continue;
    const RayCandidate* best = nullptr;
    b2RayCastOutput bestOut{};
    // The input's maxFraction stays 1 rather than being clipped after a hit, so the nearest hit is
    // found by comparing fractions.
    for (const RayCandidate& c : candidates) {
      if (c.box[0] > s.box.upperBound.x || c.box[1] > s.box.upperBound.y || s.box.lowerBound.x > c.box[2] ||
          s.box.lowerBound.y > c.box[3])
        continue;
      b2RayCastOutput out;
      // As in Box2D's own cast: a later shape met at the same fraction
      // replaces an earlier one (its clipping accepts equal fractions), and a
      // hit at the origin ends the cast. Kept static shapes come first, so
      // on such a tie the collider named may differ from a single cast's.
      if (c.fixture->RayCast(&out, s.input, c.child) && (!best || out.fraction <= bestOut.fraction)) {
        best = &c;
        bestOut = out;
        if (out.fraction == 0) break;
      }
    }
    if (!best) continue;
    const float fraction = bestOut.fraction;
    const b2Vec2 point = (1.0f - fraction) * s.input.p1 + fraction * s.input.p2;
    RayHit hit;
    hit.collider = ColliderOf(best->fixture);
    hit.point = {point.x, point.y};
    hit.normal = {bestOut.normal.x, bestOut.normal.y};
    hit.distance = fraction * rays[i].distance;
    hits[i] = hit;
  }
  return hits;
}

namespace {
// The colliders on `mask` whose shapes overlap `shape` (world frame) inside `aabb`, by creation.
std::vector<Collider*> OverlapShape(b2World& world, const b2Shape& shape, const b2AABB& aabb, int mask) {
  std::vector<Collider*> out;
  struct Query : b2QueryCallback {
    const b2Shape* shape = nullptr;
    uint16_t mask = 0;
    std::vector<Collider*>* out = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      Collider* c = ColliderOf(f);
      if (!c || c->object()->destroyed() || !(f->GetFilterData().categoryBits & mask)) return true;
      if (std::find(out->begin(), out->end(), c) != out->end()) return true;
      b2Transform id;
      id.SetIdentity();
      for (int32 k = 0; k < f->GetShape()->GetChildCount(); ++k)
        if (b2TestOverlap(shape, 0, f->GetShape(), k, id, f->GetBody()->GetTransform())) {
          out->push_back(c);
          // One overlapping child is enough for this collider, but the query goes on to gather
          // others, unlike OverlapCircle, which stops at its first hit.
          break;
        }
      return true;
    }
  } q;
  q.shape = &shape;
  q.mask = uint16_t(mask);
  q.out = &out;
  world.QueryAABB(&q, aabb);
  std::stable_sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->object()->id() < b->object()->id(); });
  return out;
}
}  // namespace

std::vector<Collider*> PhysicsSystem::ObserveBox(Vec2 low, Vec2 high, int mask) {
  if (!world_ || !Finite(low) || !Finite(high) || high.x < low.x || high.y < low.y || mask == 0) return {};
  // A box too thin for Box2D's polygon still finds what touches it.
  b2PolygonShape box;
  // A box from x = 2 to x = 2 gets a half width of 0.001 and so spans 1.999 to 2.001. The broad
  // phase is still asked with the bounds as given.
  float hw = std::max((high.x - low.x) / 2, 1e-3f), hh = std::max((high.y - low.y) / 2, 1e-3f);
  box.SetAsBox(hw, hh, b2Vec2((low.x + high.x) / 2, (low.y + high.y) / 2), 0);
  b2AABB aabb;
  aabb.lowerBound = B2(low);
  aabb.upperBound = B2(high);
  return OverlapShape(*world_, box, aabb, mask);
}

std::vector<Collider*> PhysicsSystem::ObserveCircle(Vec2 centre, float radius, int mask) {
  // A radius of zero is accepted and acts as a point, while a negative one would turn the bounds
  // inside out.
  if (!world_ || !Finite(centre) || !Finite(radius) || radius < 0 || mask == 0) return {};
  b2CircleShape circle;
  circle.m_p = B2(centre);
  circle.m_radius = radius;
  b2AABB aabb;
  aabb.lowerBound = {centre.x - radius, centre.y - radius};
  aabb.upperBound = {centre.x + radius, centre.y + radius};
  return OverlapShape(*world_, circle, aabb, mask);
}

}  // namespace plat
