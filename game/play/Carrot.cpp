#include "game/play/Carrot.h"

#include <cmath>

#include "game/data/RunRecords.h"
#include "game/data/RunState.h"
#include "game/data/Tags.h"
#include "game/play/GameManager.h"
#include "game/services/AudioManager.h"
#include "game/services/Presentation.h"
#include "game/ui/UIManager.h"
#include "platform/anim/Animator.h"
#include "platform/ui/UIImage.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace {
constexpr float kMagnetSpeed = 10;  // world units per second
}

void Carrot::Reflect(plat::ClassBuilder<Carrot>& c) {
  c.Field("_anim", &Carrot::_anim)
      .Field("_target", &Carrot::_target)
      .Field("_spr", &Carrot::_spr)
      .Op("Hide", &Carrot::Hide);
}

void Carrot::OnCreate() {
  _target = plat::FindWithTag(Tags::kPlayer);
  _spr = object()->Get<plat::SpriteRenderer>();
  // Still until the bunny takes it; the collect animation is switched on then.
  if (_anim) _anim->SetEnabled(false);
}

void Carrot::OnFrame() {
  GameManager* gm = GameManager::_gameManager;
  if (!gm || !gm->useMagnet) return;
  if (!_spr || !_spr->isVisible() || !_target) return;
  // Straight at the bunny at a constant speed, landing exactly on it. Only in
  // the plane: the map content sits at a depth of 100 and the bunny at 0, and
  // closing that depth would eat the flight (contacts ignore depth anyway).
  const plat::Vec3 p = object()->position();
  const plat::Vec3 t = _target->position();
  const plat::Vec3 d(t.x - p.x, t.y - p.y, 0);
  const float dist = std::sqrt(d.x * d.x + d.y * d.y);
  const float step = kMagnetSpeed * plat::Time::deltaTime();
  if (dist <= step) {
    object()->SetPosition({t.x, t.y, p.z});
    return;
  }
  object()->SetPosition(p + d * (step / dist));
}

void Carrot::Hide() { object()->SetActive(false); }

void Carrot::Take(plat::SceneObject* carrot, int mapCarrots) {
  RunState::carrots += 1;
  RunRecords::AddCarrot();

  AudioManager::PlayEffect(AudioManager::kCarrot);
  UIManager* ui = Presentation::Need(UIManager::_uiManager, "The HUD");
  // 1 / 0 is +inf in floating point: a map without carrots fills the meter at once.
  if (ui && Presentation::Need(ui->carrotStatus, "The HUD's carrot meter (carrotStatus)"))
    ui->carrotStatus->fillAmount += 1.0f / float(mapCarrots);
  if (plat::Animator* anim = Presentation::Need(carrot->Get<plat::Animator>(), "A carrot's collect animation"))
    anim->SetEnabled(true);
  if (ui) ui->SetAchive(RunState::carrots);
}

PLAT_REGISTER(Carrot);
