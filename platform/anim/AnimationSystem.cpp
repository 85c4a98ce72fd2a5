#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animator.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace plat {

PLAT_SYSTEM(AnimationSystem, SystemOrder::Animation);

void AnimationSystem::LateUpdate(Engine& app, float scaledDelta) {
  // Collected first: event operations may create objects, which grows the
  // world's component list. Destruction is deferred, so the pointers hold.
  list_.clear();
  app.world().ForEach<Animator>([this](Animator& a) { list_.push_back(&a); });
  float unscaled = Time::unscaledDeltaTime();
  for (Animator* a : list_)
    if (a->isActiveAndEnabled()) a->Update(a->unscaledTime ? unscaled : scaledDelta);
}

}  // namespace plat
