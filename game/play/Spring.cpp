// Placeholder definitions; the prop is being written.
#include "game/play/Spring.h"

#include "platform/anim/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

void Spring::Reflect(plat::ClassBuilder<Spring>& c) {
  c.Op("PushComplete", &Spring::PushComplete);
}
void Spring::OnStart() {}
void Spring::PushComplete() {}

PLAT_REGISTER(Spring);
