#include "game/play/HazardMarks.h"

#include <algorithm>
#include <cmath>

#include "game/data/Assist.h"
#include "game/data/Tags.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {
bool Under(const plat::SceneObject* o, const plat::SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Drawn over the map's art (its hazards are at 4), under the bunny and the HUD.
constexpr int kOrder = 8;
constexpr float kLine = 0.07f;        // outline thickness, world units
constexpr float kStripeAlpha = 0.5f;  // the art shows through the stripes
constexpr float kEdgeWidth = 0.22f;   // a gap edge's striped post
constexpr float kEdgeDepth = 1.2f;    // how far down the cliff it reaches

struct Box {
  float x0, y0, x1, y1;
};

void Quad(plat::World& w, plat::SceneObject* parent, plat::Sprite* sprite, Box b, plat::Color c) {
  if (!sprite || b.x1 <= b.x0 || b.y1 <= b.y0) return;
  plat::SceneObject* o = w.CreateObject("Mark", parent);
  auto* r = o->Add<plat::SpriteRenderer>();
  r->sprite = sprite;
  r->color = c;
  r->sortingOrder = kOrder;
  const plat::Vec2 size = sprite->worldSize();
  o->SetPosition({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 0});
  o->SetLocalScale({(b.x1 - b.x0) / size.x, (b.y1 - b.y0) / size.y, 1});
}

// Stripes inside, a black line around: readable on light and dark ground alike.
void Mark(plat::World& w, plat::SceneObject* parent, plat::Sprite* stripes, plat::Sprite* solid, Box b) {
  Quad(w, parent, stripes, b, {1, 1, 1, kStripeAlpha});
  const plat::Color black{0.05f, 0.05f, 0.05f, 1};
  Quad(w, parent, solid, {b.x0 - kLine, b.y1, b.x1 + kLine, b.y1 + kLine}, black);
  Quad(w, parent, solid, {b.x0 - kLine, b.y0 - kLine, b.x1 + kLine, b.y0}, black);
  Quad(w, parent, solid, {b.x0 - kLine, b.y0, b.x0, b.y1}, black);
  Quad(w, parent, solid, {b.x1, b.y0, b.x1 + kLine, b.y1}, black);
}
}  // namespace

void HazardMarks::Reflect(plat::ClassBuilder<HazardMarks>&) {}

void HazardMarks::OnFrame() {
  const bool on = Assist::HighContrast();
  if (on == shown_) return;
  if (on && !root_) Build();
  if (root_) root_->SetActive(on);
  shown_ = on;
}

void HazardMarks::Build() {
  plat::World* w = object()->world();
  if (!w) return;
  auto& assets = plat::AssetLibrary::Get();
  plat::Sprite* stripes = assets.Load<plat::Sprite>("gameplay/hazard_stripes");
  plat::Sprite* solid = assets.Load<plat::Sprite>("gameplay/hazard_solid");
  if (!stripes || !solid) {
    plat::Log::Write("High-contrast hazards: no gameplay/hazard_stripes or gameplay/hazard_solid sprite; no marks");
    return;
  }
  root_ = w->CreateObject("HazardMarks", object());
  const int floors = plat::Physics::LayerMask(Layers::kGround) | plat::Physics::LayerMask(Layers::kBridge);
  std::vector<Box> ground;
  std::vector<Box> hazards;
  w->ForEach<plat::Collider>([&](plat::Collider& c) {
    plat::SceneObject* o = c.object();
    if (!o || !o->activeInHierarchy() || !Under(o, object())) return;
    const plat::WorldRect r = c.WorldBounds();
    const Box b{r.x, r.y, r.x + r.w, r.y + r.h};
    if (o->CompareTag(Tags::kDead)) hazards.push_back(b);
    else if (!c.isTrigger && (floors & (1 << o->layer()))) ground.push_back(b);
  });
  for (const Box& b : hazards) Mark(*w, root_, stripes, solid, b);
  hazards_ = int(hazards.size());
  // A side of a piece of floor with no floor beside it at about its height
  // is the edge of a gap: a striped post down its cliff.
  auto continues = [&](float x, float top) {
    return std::any_of(ground.begin(), ground.end(), [&](const Box& g) {
      return g.x0 <= x && x <= g.x1 && std::fabs(g.y1 - top) < 0.6f;
    });
  };
  for (const Box& g : ground) {
    if (g.x1 - g.x0 < 1) continue;  // a plank or a post, not a stretch of ground
    for (const bool right : {false, true}) {
      const float x = right ? g.x1 : g.x0;
      if (continues(right ? x + 0.15f : x - 0.15f, g.y1)) continue;
      const float inner = right ? x - kEdgeWidth : x + kEdgeWidth;
      Mark(*w, root_, stripes, solid,
           {std::min(x, inner), std::max(g.y0, g.y1 - kEdgeDepth), std::max(x, inner), g.y1});
      ++edges_;
    }
  }
}

PLAT_REGISTER(HazardMarks);
