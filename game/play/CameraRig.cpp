#include "game/play/CameraRig.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/data/Assist.h"
#include "game/data/Tags.h"
#include "game/play/PlayerController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace {

constexpr float kRunSpeed = 5, kSprintSpeed = 10;  // the character's, for the look ahead
constexpr float kFallingSpeed = -1;   // slower than this downwards is a fall, not a hop's top
constexpr float kFallSettle = 3;     // how many times faster the rig closes on a fall's landing
constexpr float kSameGround = 0.1f;  // landings this close to the line are on the same ground
constexpr float kTeleport = 3;        // a jump this far in one frame is a restart: no easing
constexpr float kRayLength = 60;
constexpr float kAhead = 14;  // how far ahead the ground is kept in view (the view shows about 13.6)
constexpr float kBelowView = 0.3f;  // the lowest ground ahead stays this far above the view's bottom

// Both kinds of floor the bunny lands on.
int FloorMask() { return plat::Physics::LayerMask(Layers::kGround) | plat::Physics::LayerMask(Layers::kBridge); }

// Seconds until a body at height y falling at vy reaches height target; 0 when already below.
float FallTime(float y, float vy, float target) {
  const float g = -plat::Physics::gravity().y;
  const float d = y - target;
  if (d <= 0 || g <= 0) return 0;
  return (vy + std::sqrt(vy * vy + 2 * g * d)) / g;
}

}  // namespace

void CameraRig::Reflect(plat::ClassBuilder<CameraRig>& c) {
  c.Field("player", &CameraRig::player)
      .Field("view", &CameraRig::view)
      .Field("band", &CameraRig::band)
      .Field("ceiling", &CameraRig::ceiling)
      .Field("headroom", &CameraRig::headroom)
      .Field("margin", &CameraRig::margin)
      .Field("settle", &CameraRig::settle)
      .Field("maxZoom", &CameraRig::maxZoom);
}

bool CameraRig::LandingGround(plat::Vec2 from, float vy, float speed, float& groundY) {
  const int mask = FloorMask();
  // Where the fall would land straight below, then again where the run
  // carries the bunny in the time that fall takes.
  float x = from.x;
  bool found = false;
  for (int pass = 0; pass < 2; ++pass) {
    auto hit = plat::Physics::ObserveRayCast({x, from.y}, {0, -1}, kRayLength, mask);
    if (!hit) break;
    groundY = hit->point.y;
    found = true;
    x = from.x + speed * FallTime(from.y, -vy, groundY);
  }
  return found;
}

float CameraRig::LowestAhead(plat::Vec2 from) {
  // From high above, so a hill ahead is met on its top, not from inside.
  const int mask = FloorMask() | plat::Physics::LayerMask(Layers::kProps);
  // One probe per unit ahead, cast together: one search of the world a frame.
  std::vector<plat::Ray> probes;
  probes.reserve(size_t(kAhead));
  for (float dx = 1; dx <= kAhead; dx += 1) probes.push_back({{from.x + dx, from.y + 12}, {0, -1}, 24});
  float low = from.y;
  for (const auto& hit : plat::Physics::ObserveRayCasts(probes, mask))
    if (hit) low = std::min(low, hit->point.y);
  return low;
}

void CameraRig::OnStart() {
  plat::SceneObject* cam = view ? view->object() : nullptr;
  lift_ = cam ? cam->position().y - object()->position().y : 0;
  baseHalf_ = view ? view->halfHeight : 5;
  if (cam) baseScale_ = cam->localScale();
  line_ = level_ = object()->position().y;
  if (player) last_ = player->position();
  started_ = true;
}

void CameraRig::SetHalfHeight(float h) {
  if (view->halfHeight == h) return;
  view->halfHeight = h;
  // The camera's children (the background) grow with the view.
  const float k = h / baseHalf_;
  view->object()->SetLocalScale({baseScale_.x * k, baseScale_.y * k, baseScale_.z});
}

void CameraRig::Snap() {
  SetHalfHeight(baseHalf_);
  line_ = level_ = player->position().y;
  const plat::Vec3 p = object()->position();
  object()->SetPosition({player->position().x, line_, p.z});
}

void CameraRig::OnFrame() {
  if (!player || !view || !started_) return;
  const plat::Vec3 p = player->position();
  const plat::Vec3 moved = p - last_;
  last_ = p;
  if (std::fabs(moved.x) > kTeleport || std::fabs(moved.y) > kTeleport) return Snap();

  auto* pc = player->Get<PlayerController>();
  auto* body = player->Get<plat::RigidBody>();
  auto* box = player->Get<plat::Collider>();
  const float vy = body ? body->velocity().y : 0;
  const plat::WorldRect r = box ? box->WorldBounds() : plat::WorldRect{};
  const float below = box ? p.y - r.y : 0;  // origin above the box's bottom
  // The ground check reaches a little below the feet: a fall counts as
  // standing only once it has stopped.
  const bool grounded = pc && pc->isGround && std::fabs(vy) < 1;

  if (grounded) {
    line_ = p.y;
  } else if (vy < kFallingSpeed) {
    const float speed = pc && pc->isFast ? kSprintSpeed : kRunSpeed;
    float ground = 0;
    // Landing where it took off (a hop) keeps the line as it is.
    if (LandingGround({p.x, p.y - below}, vy, PlayerController::start ? speed : 0, ground) &&
        std::fabs(ground + below - line_) > kSameGround)
      line_ = ground + below;
  }

  // The deepest ground (a gap's floor) coming up ahead is kept in view too.
  const float ahead = LowestAhead({p.x, p.y}) - kBelowView - lift_ + baseHalf_;
  const float target = std::min(line_, ahead);
  const float dt = plat::Time::deltaTime();
  // Coming down from a throw above the widest view, the rig closes faster, so
  // the ground the fall lands on shows well before the landing.
  const bool falling = !grounded && vy < kFallingSpeed && target < level_;
  level_ += (target - level_) * (1 - std::exp(-settle * (falling ? kFallSettle : 1) * dt));
  float y = level_;

  // The view keeps its bottom where the line puts it and grows upwards until
  // the box's top is inside the band again.
  float h = baseHalf_;
  if (box) {
    const float bottom = level_ + lift_ - baseHalf_;
    const float top = r.y + r.h + headroom;
    // Under reduced motion the view never zooms: it follows a high bunny up instead.
    const float zoom = Assist::ReducedMotion() ? 1.0f : std::max(1.0f, maxZoom);
    h = std::clamp((top + margin - bottom) / (2 * ceiling), baseHalf_, baseHalf_ * zoom);
    float cy = bottom + h;
    // Never so far behind that the box leaves the band or goes under the HUD.
    const float lo = top + margin - h * (2 * ceiling - 1);  // the lowest camera height that keeps the ears clear
    const float hi = r.y - margin + h * band;                      // the highest that shows the bottom
    const float held = lo <= hi ? std::clamp(cy, lo, hi) : (lo + hi) / 2;
    // Dragged along: the line the view stands on is where the drag left it.
    if (held != cy) level_ = held - h - lift_ + baseHalf_;
    y = held - lift_;
  }
  SetHalfHeight(h);
  object()->SetPosition({p.x, y, object()->position().z});
}

PLAT_REGISTER(CameraRig);
