/*
 * Dresses the map's check points with flags, hoists each flag once its check point counts as
 * passed, and lights the matching marks on the progress bar. The first OnFrame calls Dress to fill
 * posts_, and later frames only poll that list. The flags follow each trigger's enabled state
 * while the bar follows PlayerController::currentPoint, so the two advance independently. posts_
 * holds plain collider pointers, so those colliders must stay alive as long as frames run here.
 */
#include "game/play/CheckPointFlags.h"

#include <algorithm>

#include "game/data/RunChoice.h"
#include "game/data/Tags.h"
#include "game/play/PlayerController.h"
#include "platform/physics/Collider.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Tween.h"
#include "platform/scene/World.h"
#include "platform/ui/UIImage.h"

void CheckPointFlags::Reflect(plat::ClassBuilder<CheckPointFlags>& c) {
  c.Field("posts", &CheckPointFlags::posts)
      .Field("flags", &CheckPointFlags::flags)
      .Field("flag", &CheckPointFlags::flag)
      .Field("lowered", &CheckPointFlags::lowered)
      .Field("raised", &CheckPointFlags::raised)
      .Field("hoistTime", &CheckPointFlags::hoistTime)
      .Field("road", &CheckPointFlags::road)
      .Field("marker", &CheckPointFlags::marker)
      .Field("litMarker", &CheckPointFlags::litMarker);
}

// A post counts from the moment its hoist starts, and one that got no cloth counts as well.
int CheckPointFlags::raisedCount() const {
  return int(std::count_if(posts_.begin(), posts_.end(), [](const Post& p) { return p.up; }));
}

// At the first frame: the map content and the bar's markers exist by then.
void CheckPointFlags::Dress() {
  // Set before the world is checked, so dressing is tried once and not repeated, even when it
  // finds nothing.
  dressed_ = true;
  plat::World* w = plat::World::Current();
  if (!w) return;
  const size_t level = size_t(std::clamp(RunChoice::level, 0, 2));
  w->ForEach<plat::Collider>([&](plat::Collider& c) {
    plat::SceneObject* o = c.object();
    if (!c.isTrigger || o->tag() != Tags::kCheckPoint || !o->activeInHierarchy()) return;
    plat::SceneObject* cloth = nullptr;
    auto* look = o->Get<plat::SpriteRenderer>();
    if (look && flag && level < posts.size() && level < flags.size() && posts[level] && flags[level]) {
      cloth = plat::Instantiate(*flag, o);
      if (cloth) {
        look->SetSprite(posts[level]);
        cloth->SetLocalPosition(lowered);
        cloth->SetActive(true);
        if (auto* r = cloth->Get<plat::SpriteRenderer>()) {
          r->SetSprite(flags[level]);
          r->sortingOrder = look->sortingOrder + 1;
        }
      }
    }
    // Recorded with or without a cloth: a post lacking sprites for this level keeps its own look,
    // but its pass is still tracked.
    posts_.push_back({&c, cloth, false});
  });
}

void CheckPointFlags::OnFrame() {
  if (!dressed_) Dress();
  for (Post& p : posts_) {
    // The bunny's pass switches a check point's trigger off once it counts.
    if (p.up || p.trigger->enabled()) continue;
    p.up = true;
    if (p.cloth) {
      const plat::Vec3 foot = p.trigger->object()->position();
      plat::Tweens::MoveTo(p.cloth, foot + raised, hoistTime, plat::Ease::EaseOutBounce);
    }
  }
  // Marks only ever light up: look at the bar again only when a check point was passed.
  if (!road || !marker || !litMarker || PlayerController::currentPoint <= litMarks_) return;
  // The bar's copies of the marker, left to right, are the check points in order.
  std::vector<plat::SceneObject*> marks;
  for (plat::SceneObject* c : road->children())
    if (c != marker && c->name() == marker->name() && c->Get<plat::UIImage>()) marks.push_back(c);
  std::sort(marks.begin(), marks.end(),
            [](auto* a, auto* b) { return a->localPosition().x < b->localPosition().x; });
  // With five marks and currentPoint 3, the marks at indexes 0 to 2 light and litMarks_ becomes 3,
  // so the bar is next searched when currentPoint reaches 4.
  const int reached = std::min(int(marks.size()), PlayerController::currentPoint);
  for (int i = 0; i < reached; ++i) {
    auto* img = marks[size_t(i)]->Get<plat::UIImage>();
    if (img->sprite() != litMarker) img->SetSprite(litMarker);
  }
  litMarks_ = reached;
}

PLAT_REGISTER(CheckPointFlags);
