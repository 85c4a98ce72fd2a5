// Placeholder definitions; the prop is being written.
#include "game/play/ScaleBackGround.h"

#include "platform/anim/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

void ScaleBackGround::Reflect(plat::ClassBuilder<ScaleBackGround>& c) {
  (void)c;
}
void ScaleBackGround::OnStart() {}

PLAT_REGISTER(ScaleBackGround);
