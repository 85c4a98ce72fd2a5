#include "game/play/PlayerController.h"

#include <cmath>
#include <optional>
#include <string>

#include "game/data/Assist.h"
#include "game/data/LevelData.h"
#include "game/data/RunChoice.h"
#include "game/data/SaveKeys.h"
#include "game/data/Tags.h"
#include "game/play/GameManager.h"
#include "game/play/RunTuning.h"
#include "game/services/AudioManager.h"
#include "game/ui/UIManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/json/Json.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Tween.h"
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"


namespace {

using namespace RunTuning;

constexpr float kDeathSpin = -150;
constexpr float kDeathTime = 0.5f;
constexpr float kContinueDelay = 1;
constexpr float kCupLock = 1;

enum Sfx { kSfxCarrot = 0, kSfxCup = 1, kSfxCheckPoint = 2, kSfxDeath = 3, kSfxEnd = 4 };

// One-button mode: every key but pause and the power-ups' keys jumps.
bool AnyJumpKeyWentDown() {
  for (const plat::InputEvent& e : plat::Input::FrameEvents()) {
    if (e.type != plat::InputEvent::Type::KeyDown) continue;
    if (e.key == plat::Key::Escape || e.key == plat::Key::Num1 || e.key == plat::Key::Num2 || e.key == plat::Key::Num3)
      continue;
    return true;
  }
  return false;
}

const plat::JsonValue* LevelDocument() {
  return UIManager::_uiManager ? &UIManager::_uiManager->_dataMap : nullptr;
}

// One effect on the effects channel; false when the audio service or the slot is missing.
bool PlaySfx(int slot) {
  AudioManager* a = AudioManager::audioManager;
  if (!a || !a->audioMan1 || slot >= int(a->audioEff.size()) || !a->audioEff[size_t(slot)]) return false;
  a->audioMan1->PlayOneShot(a->audioEff[size_t(slot)]);
  return true;
}

bool SetActive(plat::SceneObject* o, bool on) {
  if (!o) return false;
  o->SetActive(on);
  return true;
}

// The end-of-map panel as a game over: its buttons retry or leave.
void ShowLosePanel(UIManager* ui) {
  if (!SetActive(ui->finishGame, true) || !SetActive(ui->loseGame, true)) return;
  for (plat::SceneObject* o : {ui->winGameButtons, ui->looseGameButtons, ui->score, ui->achivement, ui->totalRespawn})
    if (!SetActive(o, false)) return;
}

}  // namespace

void PlayerController::Reflect(plat::ClassBuilder<PlayerController>& c) {
  c.Field("_body", &PlayerController::_body)
      .Field("_anim", &PlayerController::_anim)
      .Field("checkGroundPos", &PlayerController::checkGroundPos)
      .Field("bunnyTexture", &PlayerController::bunnyTexture)
      .Field("materialBunny", &PlayerController::materialBunny)
      .Field("skate", &PlayerController::skate)
      .Static("currentPoint", &PlayerController::currentPoint)
      .Static("start", &PlayerController::start)
      .Field("checkPointNotice", &PlayerController::checkPointNotice)
      .Field("totalCarrotOfCurrentMap", &PlayerController::totalCarrotOfCurrentMap)
      .Static("life", &PlayerController::life)
      .Static("isDie", &PlayerController::isDie)
      .Static("finish", &PlayerController::finish)
      .Field("leftLeg", &PlayerController::leftLeg)
      .Field("rightLeg", &PlayerController::rightLeg)
      .Field("leftHand", &PlayerController::leftHand)
      .Field("rightHand", &PlayerController::rightHand)
      .Field("body", &PlayerController::body)
      .Field("bunnyLeftLeg", &PlayerController::bunnyLeftLeg)
      .Field("bunnyRightLeg", &PlayerController::bunnyRightLeg)
      .Field("bunnyBody", &PlayerController::bunnyBody)
      .Field("bunnyLeftHand", &PlayerController::bunnyLeftHand)
      .Field("bunnyRightHand", &PlayerController::bunnyRightHand)
      .Field("isGround", &PlayerController::isGround)
      .Field("isFast", &PlayerController::isFast)
      .Field("canSlide", &PlayerController::canSlide)
      .Field("checkJump", &PlayerController::checkJump)
      .Field("checkSide", &PlayerController::checkSide)
      .Field("canDie", &PlayerController::canDie)
      .Field("jumpType", &PlayerController::jumpType)
      .Field("colletectedCarrot", &PlayerController::colletectedCarrot)
      .Field("canGetCup", &PlayerController::canGetCup)
      .Op("StartSprint", &PlayerController::StartSprint)
      .Op("StopSprint", &PlayerController::StopSprint)
      .Op("Jump", &PlayerController::Jump)
      .Op("CheckGround", &PlayerController::CheckGround)
      .Op("NoticeFinish", &PlayerController::NoticeFinish)
      .Op("Revive", &PlayerController::Revive);
}

// ---- set-up and the run -----------------------------------------------------

void PlayerController::OnStart() {
  Assist::Load();
  // The stored skin; a number outside 0..4 keeps the scene's sprites.
  const int skin = plat::Prefs::GetInt(SaveKeys::kBunny);
  if (skin < 0 || skin > 4) plat::Log::Write("Stored bunny " + std::to_string(skin) + " is no skin; keeping the scene's look");
  for (int i = 0; i < 5; ++i) {
    if (plat::Prefs::GetInt(SaveKeys::kBunny) != i) continue;
    const size_t k = size_t(i);
    if (!leftLeg || !rightLeg || !leftHand || !rightHand || !body) return;
    if (k >= bunnyLeftLeg.size() || k >= bunnyRightLeg.size() || k >= bunnyLeftHand.size() ||
        k >= bunnyRightHand.size() || k >= bunnyBody.size())
      return;
    leftLeg->SetSprite(bunnyLeftLeg[k]);
    rightLeg->SetSprite(bunnyRightLeg[k]);
    leftHand->SetSprite(bunnyLeftHand[k]);
    rightHand->SetSprite(bunnyRightHand[k]);
    body->SetSprite(bunnyBody[k]);
  }
  if (!materialBunny || bunnyTexture.size() < 2) return;
  materialBunny->mainTexture = bunnyTexture[1];

  UIManager* ui = UIManager::_uiManager;
  life = 3;
  if (!ui) return;
  ui->SetLife(3);
  colletectedCarrot = 0;
  ui->SetAchive(0);

  // Without its content or its carrot count a map cannot be played: a bunny
  // falling forever or one that cannot die is no attempt.
  if (GameManager::mapMissing) {
    EndAttempt("Map " + std::to_string(RunChoice::map + 1) + " could not be loaded");
    return;
  }
  auto total = LevelData::CarrotCount(ui->_dataMap, RunChoice::map);
  if (!total) {
    plat::Log::Write("No carrot count for map " + std::to_string(RunChoice::map) + " in the level data");
    EndAttempt("Map " + std::to_string(RunChoice::map + 1) + " has no level data");
    return;
  }
  totalCarrotOfCurrentMap = *total;
  canDie = true;
}

void PlayerController::OnFrame() {
  // Fallen past all of the map's ground: the same as a hazard.
  if (GameManager* gm = GameManager::_gameManager; gm && canDie && object()->position().y < gm->KillPlaneY()) Die();
  if (!checkGroundPos) return;
  const plat::Vec3 feet = checkGroundPos->position();
  isGround = plat::Physics::OverlapCircle({feet.x, feet.y}, kGroundRadius, Layers::kGround);

  const bool oneButton = Assist::OneButton();
  if (oneButton) {
    // The run walks by itself once game time runs (after the start count,
    // after each continue).
    if (!isDie && !finish && plat::Time::timeScale() > 0) start = true;
    isFast = false;
  } else if (Assist::SprintToggle()) {
    if (plat::Input::KeyWentDown(plat::Key::D)) {
      start = true;
      isFast = !isFast;
    }
  } else {
    if (plat::Input::KeyWentDown(plat::Key::D)) start = true;
    if (plat::Input::KeyHeld(plat::Key::D)) isFast = true;
    if (plat::Input::KeyWentUp(plat::Key::D)) isFast = false;
  }

  if (!isDie && start && !finish) {
    float speed = kRunSpeed;
    if (isFast) {
      if (isGround) {
        checkJump = false;
        // Asked every frame; a restart each frame would freeze the cycle on its first pose.
        if (_anim && _anim->currentState() != "moveFast") _anim->Play("moveFast");
      } else if (!checkJump) {
        checkJump = true;
        ChooseJumpAnimation();
      }
      speed = kSprintSpeed;
    }
    // Along the character's own x axis, so the run follows a slope's tilt.
    plat::SceneObject* self = object();
    const float a = self->euler().z * plat::kDegToRad;
    const float step = speed * plat::Time::deltaTime();
    const plat::Vec3 p = self->position();
    self->SetPosition({p.x + std::cos(a) * step, p.y + std::sin(a) * step, p.z});
  }

  if (oneButton) {
    // A tap on the open screen is the on-screen jump (the jump button calls it itself).
    if (AnyJumpKeyWentDown()) KeyJump();
    else if (plat::UISystem::OpenPresses() > 0) Jump();
    return;
  }
  if (plat::Input::KeyWentDown(plat::Key::A)) KeyJump();
}

void PlayerController::KeyJump() {
  if (!checkGroundPos || !_body) return;
  const plat::Vec3 feet = checkGroundPos->position();
  if (!isGround && !plat::Physics::OverlapCircle({feet.x, feet.y}, kKeyJumpBridgeRadius, Layers::kBridge)) return;
  _body->SetVelocity({_body->velocity().x, kKeyJumpVelocity});
  ChooseJumpAnimation();
  if (_anim) _anim->SetBool("Slide", false);
}

void PlayerController::StartSprint() {
  start = true;
  // As a toggle, each press of the button flips it; its release does nothing.
  isFast = Assist::SprintToggle() ? !isFast : true;
}

void PlayerController::StopSprint() {
  if (!Assist::SprintToggle()) isFast = false;
}

void PlayerController::Jump() {
  if (!checkGroundPos || !_body) return;
  const plat::Vec3 feet = checkGroundPos->position();
  if (!isGround && !plat::Physics::OverlapCircle({feet.x, feet.y}, kJumpBridgeRadius, Layers::kBridge)) return;
  _body->SetVelocity({_body->velocity().x, kJumpVelocity});
  ChooseJumpAnimation();
  if (_anim) _anim->SetBool("Slide", false);
}

void PlayerController::CheckGround() {
  if (!checkGroundPos) return;
  const plat::Vec3 feet = checkGroundPos->position();
  if (plat::Physics::OverlapCircle({feet.x, feet.y}, kCheckGroundRadius, Layers::kBridge) && _anim)
    _anim->SetBool("Slide", true);
}

void PlayerController::NoticeFinish() {
  if (checkPointNotice) checkPointNotice->SetActive(false);
}

void PlayerController::Revive() {
  life = 1;
  if (UIManager::_uiManager) UIManager::_uiManager->SetLife(1);
  canDie = true;
}

void PlayerController::ChooseJumpAnimation() {
  jumpType = plat::Random::Range(0, 2);
  if (_anim) _anim->Play("jump" + std::to_string(jumpType + 1));
}

// ---- contacts ---------------------------------------------------------------

void PlayerController::OnContactStart(const plat::Contact& contact) {
  const std::string& tag = contact.otherTag;
  if (tag == Tags::kSlopeDown) {
    if (_anim) _anim->SetBool("Slide", true);
  } else if (tag == Tags::kSlopeFlat) {
    if (_anim) _anim->SetBool("Slide1", true);
  } else if (tag == Tags::kDead) {
    Die();
  }
}

void PlayerController::OnTriggerEnter(plat::Collider* other) {
  if (!other) return;
  plat::SceneObject* o = other->object();
  const std::string& tag = o->tag();
  if (tag == Tags::kSlopeDownBegin) {
    plat::Tweens::RotateTo(object(), {0, 0, -kSlopeAngle}, isFast ? 0.2f : 0.4f, plat::Ease::Linear);
  } else if (tag == Tags::kSlopeUpBegin) {
    plat::Tweens::RotateTo(object(), {0, 0, kSlopeAngle}, isFast ? 0.2f : 0.4f, plat::Ease::Linear);
  } else if (tag == Tags::kSlopeEnd) {
    if (!_anim) return;
    _anim->SetBool("Slide", false);
    _anim->SetBool("Slide1", false);
  } else if (tag == Tags::kCarrot) {
    TakeCarrot(o);
  } else if (tag == Tags::kCup) {
    TakeCup(o);
  } else if (tag == Tags::kCheckPoint) {
    PassCheckPoint(other);
  } else if (tag == Tags::kFinish) {
    Finish();
  } else if (tag == Tags::kSpring) {
    plat::Animator* anim = o->Get<plat::Animator>();
    if (!anim) return;
    anim->Play("Spring");
    if (!_body) return;
    _body->SetVelocity({_body->velocity().x, kSpringVelocity});
  }
}

void PlayerController::OnTriggerLeave(plat::Collider* other) {
  if (!other) return;
  const std::string& tag = other->object()->tag();
  if (tag == Tags::kSlopeDownBegin || tag == Tags::kSlopeUpBegin)
    plat::Tweens::RotateTo(object(), {0, 0, 0}, isFast ? 0.2f : 0.3f, plat::Ease::Linear);
  if (tag == Tags::kSlopeDown) checkSide = false;
}

void PlayerController::TakeCarrot(plat::SceneObject* carrot) {
  if (!PlaySfx(kSfxCarrot)) return;
  UIManager* ui = UIManager::_uiManager;
  if (!ui || !ui->carrotStatus) return;
  // 1 / 0 is +inf in floating point: a map without carrots fills the meter at once.
  ui->carrotStatus->fillAmount += 1.0f / float(totalCarrotOfCurrentMap);
  plat::Animator* anim = carrot->Get<plat::Animator>();
  if (!anim) return;
  anim->SetEnabled(true);
  colletectedCarrot += 1;
  // Added inside the store, so runs sharing it add up; the total saturates.
  // The line tells what a killed run had saved.
  plat::Log::Write("Carrot total " + std::to_string(plat::Prefs::AddInt(SaveKeys::kCarrot, 1)));
  ui->SetAchive(colletectedCarrot);
}

void PlayerController::TakeCup(plat::SceneObject* cupObject) {
  if (!PlaySfx(kSfxCup)) return;
  if (canGetCup) return;
  canGetCup = true;
  GameManager* gm = GameManager::_gameManager;
  if (!gm) return;
  const int c = ++gm->cup;
  UIManager* ui = UIManager::_uiManager;
  if (!ui) return;
  if (c >= 1 && c <= int(ui->cupImage.size())) {
    plat::SceneObject* icon = ui->cupImage[size_t(c - 1)];
    plat::Animator* a = icon ? icon->Get<plat::Animator>() : nullptr;
    if (!a) return;
    a->Play("getcup" + std::to_string(c));
  }
  plat::Animator* anim = cupObject->Get<plat::Animator>();
  if (!anim) return;
  anim->Play("cupdisappear");
  StartRoutine(WaitToGetCup());
}

void PlayerController::PassCheckPoint(plat::Collider* trigger) {
  if (!PlaySfx(kSfxCheckPoint)) return;
  GameManager* gm = GameManager::_gameManager;
  if (!gm || gm->useCheckPoint) return;
  currentPoint += 1;
  trigger->SetEnabled(false);
}

void PlayerController::Die() {
  if (_anim) {
    _anim->SetBool("Slide", false);
    _anim->SetBool("Slide1", false);
  }
  if (!canDie) return;
  plat::Log::Write("DIED");
  if (!PlaySfx(kSfxDeath)) return;
  canDie = false;
  plat::SceneObject* self = object();
  const plat::Vec3 p = self->position();
  plat::Tweens::RotateTo(self, {0, 0, kDeathSpin}, kDeathTime, plat::Ease::Linear);
  plat::Tweens::MoveTo(self, {p.x + 5, p.y + 5, 0}, kDeathTime, plat::Ease::Linear);
  isDie = true;
  // Practice: the last life is never lost; the run goes on from the check point.
  if (!(Assist::Practice() && life <= 1)) life -= 1;
  UIManager* ui = UIManager::_uiManager;
  if (life >= 1) {
    if (!ui) return;
    ui->SetLife(life);
    StartRoutine(ContinousGame());
    return;
  }
  start = false;
  AudioManager* audio = AudioManager::audioManager;
  if (!audio || !audio->audioMan) return;
  audio->audioMan->Stop();
  if (!PlaySfx(kSfxEnd)) return;
  if (!ui) return;
  ui->SetLife(life);
  ShowLosePanel(ui);
}

void PlayerController::EndAttempt(const std::string& why) {
  plat::Log::Write(why + "; the attempt ends");
  plat::Toast::Show(why, plat::Toast::kLong);
  canDie = false;
  start = false;
  isDie = true;
  life = 0;
  UIManager* ui = UIManager::_uiManager;
  if (!ui) return;
  ui->SetLife(life);
  ShowLosePanel(ui);
}

void PlayerController::Finish() {
  finish = true;
  AudioManager* audio = AudioManager::audioManager;
  if (!audio || !audio->audioMan) return;
  audio->audioMan->Stop();
  if (!PlaySfx(kSfxEnd)) return;
  UIManager* ui = UIManager::_uiManager;
  if (!ui) return;
  if (!SetActive(ui->winGameButtons, false) || !SetActive(ui->looseGameButtons, false) ||
      !SetActive(ui->finishGame, true) || !SetActive(ui->winGame, true) || !SetActive(ui->totalRespawn, false))
    return;
  if (!ui->levelorCheckPointBtn || ui->levelOrCheckPoint.empty()) return;
  ui->levelorCheckPointBtn->SetSprite(ui->levelOrCheckPoint[0]);

  const int L = RunChoice::level, M = RunChoice::map;
  const int score = plat::Random::Range(250, 299);
  if (!ui->gameScore) return;
  ui->gameScore->SetText(std::to_string(score));
  const std::string bestKey = SaveKeys::MapKey(SaveKeys::kBest, L, M);
  const int32_t best = plat::Prefs::SetIntMax(bestKey, score);
  if (!ui->bestScore) return;
  ui->bestScore->SetText(std::to_string(best));

  GameManager* gm = GameManager::_gameManager;
  if (!gm || !ui->fullCup || ui->fullCupSpr.size() < 2) return;
  if (gm->cup == 4) {
    ui->fullCup->SetSprite(ui->fullCupSpr[1]);
    plat::Prefs::SetInt(SaveKeys::MapKey(SaveKeys::kCup, L, M), 1);
  } else {
    ui->fullCup->SetSprite(ui->fullCupSpr[0]);
  }
  if (!ui->noSlam || ui->noSlamSpr.size() < 2) return;
  if (life == 3) {
    ui->noSlam->SetSprite(ui->noSlamSpr[1]);
    plat::Prefs::SetInt(SaveKeys::MapKey(SaveKeys::kLife, L, M), 1);
  } else {
    ui->noSlam->SetSprite(ui->noSlamSpr[0]);
  }
  if (colletectedCarrot == totalCarrotOfCurrentMap) plat::Prefs::SetInt(SaveKeys::MapKey(SaveKeys::kAllCarrots, L, M), 1);
  plat::Prefs::SetInt(SaveKeys::MapKey(SaveKeys::kMap, L, M + 1), 1);
  if (M == 9 && plat::Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kMap, L, M)) == 1) {
    plat::Prefs::SetInt(SaveKeys::LevelKey(L + 1), 1);
    plat::Prefs::SetInt(SaveKeys::MapKey(SaveKeys::kMap, L + 1, 0), 1);
  }
}

// ---- routines ---------------------------------------------------------------

plat::Routine PlayerController::ContinousGame() {
  co_await plat::WaitSeconds{kContinueDelay};
  plat::Log::Write("CONTINUE" + std::to_string(currentPoint));
  isDie = false;
  start = false;
  canDie = true;
  // A toggled sprint is off after a continue: the next tap sets off sprinting.
  if (Assist::SprintToggle()) isFast = false;
  const plat::JsonValue* doc = LevelDocument();
  plat::SceneObject* self = object();
  if (currentPoint == 0) {
    plat::Log::Write("CONTINUE 111111");
    auto p = doc ? LevelData::StartRealPos(*doc) : std::nullopt;
    if (!p) {
      plat::Log::Write("No start position in the level data");
      co_return;
    }
    self->SetPosition({p->x, p->y, 0});
    self->SetEuler({0, 0, 0});
  } else {
    plat::Log::Write("CONTINUE 22222");
    if (!doc) co_return;
    for (int i = 1; i <= UIManager::_uiManager->numberOfCheckPoint; ++i) {
      if (i != currentPoint) continue;
      auto p = LevelData::CheckPointRealPos(*doc, RunChoice::map, i);
      if (!p) {
        plat::Log::Write("No position for check point " + std::to_string(i) + " in the level data");
        co_return;
      }
      self->SetPosition({p->x, p->y, 0});
      self->SetEuler({0, 0, 0});
    }
  }
}

plat::Routine PlayerController::WaitToGetCup() {
  co_await plat::WaitSeconds{kCupLock};
  canGetCup = false;
}

PLAT_REGISTER(PlayerController);
