// Placeholder definitions; the prop is being written.
#include "game/play/ScrollBG.h"

#include "platform/anim/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

void ScrollBG::Reflect(plat::ClassBuilder<ScrollBG>& c) {
  c.Field("speed", &ScrollBG::speed);
}
void ScrollBG::OnStart() {}
void ScrollBG::OnFrame() {}

PLAT_REGISTER(ScrollBG);
