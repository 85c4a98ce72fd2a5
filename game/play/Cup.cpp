/*
 * Counts a taken cup and starts its sound, HUD icon and disappear animation. Take works from the
 * object it is given and needs no Cup on it. DestroyCup is registered as an operation and switches
 * the cup off without deleting it.
 */
#include "game/play/Cup.h"

#include <string>

#include "game/data/RunState.h"
#include "game/services/AudioManager.h"
#include "game/services/Presentation.h"
#include "game/ui/UIManager.h"
#include "platform/anim/Animator.h"
#include "platform/scene/SceneObject.h"

void Cup::Reflect(plat::ClassBuilder<Cup>& c) {
  c.Field("_anim", &Cup::_anim).Op("DestroyCup", &Cup::DestroyCup);
}

void Cup::OnStart() { _anim = object()->Get<plat::Animator>(); }

void Cup::DestroyCup() {
  if (_anim) _anim->SetEnabled(false);
  object()->SetActive(false);
}

void Cup::Take(plat::SceneObject* cup) {
  const int c = ++RunState::cups;

  AudioManager::PlayEffect(AudioManager::kCup);
  UIManager* ui = Presentation::Need(UIManager::_uiManager, "The HUD");
  // A fifth cup counts, with no icon to show it.
  if (ui && c >= 1 && c <= int(ui->cupImage.size())) {
    // Icons are indexed from 0 but their animations from 1: the second cup uses cupImage[1] and
    // plays getcup2.
    plat::SceneObject* icon = ui->cupImage[size_t(c - 1)];
    plat::Animator* a = icon ? icon->Get<plat::Animator>() : nullptr;
    if (Presentation::Need(a, ("The HUD's cup icon " + std::to_string(c) + " (cupImage)").c_str()))
      a->Play("getcup" + std::to_string(c));
  }
  if (plat::Animator* anim = Presentation::Need(cup->Get<plat::Animator>(), "A cup's disappear animation"))
    anim->Play("cupdisappear");
}

PLAT_REGISTER(Cup);
