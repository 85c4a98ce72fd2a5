// Placeholder definitions; the prop is being written.
#include "game/play/Carrot.h"

#include "platform/anim/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

void Carrot::Reflect(plat::ClassBuilder<Carrot>& c) {
  c.Field("_anim", &Carrot::_anim).Field("_target", &Carrot::_target).Op("Hide", &Carrot::Hide);
}
void Carrot::OnCreate() {}
void Carrot::OnFrame() {}
void Carrot::Hide() {}

PLAT_REGISTER(Carrot);
