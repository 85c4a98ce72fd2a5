#include "game/play/PlayerController.h"

#include <cmath>
#include <optional>
#include <string>

#include "game/data/Assist.h"
#include "game/data/LevelData.h"
#include "game/data/RunChoice.h"
#include "game/data/SaveKeys.h"
#include "game/data/Tags.h"
#include "game/data/RunRecords.h"
#include "game/play/Carrot.h"
#include "game/play/Cup.h"
#include "game/play/GameManager.h"
#include "game/play/RunTuning.h"
#include "game/services/AudioManager.h"
#include "game/services/Controls.h"
#include "game/services/Presentation.h"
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
constexpr float kRisingSpeed = 1;  // upwards faster than this is a jump or a throw, not a run
// Longer than kDeathTime, so the death tweens have run out before ContinousGame() sets the
// position and rotation; otherwise they would pull the bunny away again.
constexpr float kContinueDelay = 1;
constexpr float kCupLock = 1;

// One-button mode: every key but pause and the power-ups' jumps.
bool AnyJumpKeyWentDown() {
  for (const plat::InputEvent& e : plat::Input::FrameEvents()) {
    if (e.type != plat::InputEvent::Type::KeyDown) continue;
    bool other = false;
    for (Controls::Action a : {Controls::Pause, Controls::Flash, Controls::Magnet, Controls::CheckPoint})
      other = other || e.key == Controls::StreamKey(a);
    if (!other) return true;
  }
  return false;
}

// Null until the UI manager exists; a result other than null therefore also proves that _uiManager
// is set.
const plat::JsonValue* LevelDocument() {
  return UIManager::_uiManager ? &UIManager::_uiManager->_dataMap : nullptr;
}

void SetActive(plat::SceneObject* o, bool on) {
  if (Presentation::Need(o, "A piece of the end panel")) o->SetActive(on);
}

// The end-of-map panel as a game over: its buttons retry or leave.
void ShowLosePanel(UIManager* ui) {
  for (plat::SceneObject* o : {ui->finishGame, ui->loseGame}) SetActive(o, true);
  for (plat::SceneObject* o : {ui->winGameButtons, ui->looseGameButtons, ui->score, ui->achivement, ui->totalRespawn})
    SetActive(o, false);
}

}  // namespace

void PlayerController::Reflect(plat::ClassBuilder<PlayerController>& c) {
  // The body and the ground-check point are the movement itself; everything
  // else is look and sound, skipped with a line when missing.
  c.Field("_body", &PlayerController::_body)
      .Required()
      .Field("_anim", &PlayerController::_anim)
      .Field("checkGroundPos", &PlayerController::checkGroundPos)
      .Required()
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
      .Static("colletectedCarrot", &PlayerController::colletectedCarrot)
      .Field("canGetCup", &PlayerController::canGetCup)
      .Op("StartSprint", &PlayerController::StartSprint)
      .Op("StopSprint", &PlayerController::StopSprint)
      .Op("Jump", static_cast<void (PlayerController::*)()>(&PlayerController::Jump))
      .Op("CheckGround", &PlayerController::CheckGround)
      .Op("NoticeFinish", &PlayerController::NoticeFinish)
      .Op("Revive", &PlayerController::Revive);
}

// ---- set-up and the run -----------------------------------------------------

void PlayerController::OnStart() {
  Assist::Load();
  // The attempt's state first; the look after it.
  life = RunState::kLives;
  colletectedCarrot = 0;
  UIManager* ui = UIManager::_uiManager;
  // Without its content or its carrot count a map cannot be played: a bunny
  // falling forever or one that cannot die is no attempt.
  std::optional<int> total;
  if (GameManager::mapMissing) {
    EndAttempt(plat::Message(plat::N_("Map {0} could not be loaded")).Number(RunChoice::map + 1));
  } else if (!ui || !(total = LevelData::CarrotCount(ui->_dataMap, RunChoice::map))) {
    plat::Log::Write("No carrot count for map " + std::to_string(RunChoice::map) + " in the level data");
    EndAttempt(plat::Message(plat::N_("Map {0} has no level data")).Number(RunChoice::map + 1));
  } else {
    totalCarrotOfCurrentMap = *total;
    canDie = true;
  }
  if (ui) {
    ui->SetLife(life);
    ui->SetAchive(colletectedCarrot);
  }

  // The stored skin; a number outside 0..4 keeps the scene's sprites.
  const int skin = plat::Prefs::GetInt(SaveKeys::kBunny);
  if (skin < 0 || skin > 4) plat::Log::Write("Stored bunny " + std::to_string(skin) + " is no skin; keeping the scene's look");
  const size_t k = size_t(skin);
  if (skin >= 0 && skin <= 4 && leftLeg && rightLeg && leftHand && rightHand && body && k < bunnyLeftLeg.size() &&
      k < bunnyRightLeg.size() && k < bunnyLeftHand.size() && k < bunnyRightHand.size() && k < bunnyBody.size()) {
    leftLeg->SetSprite(bunnyLeftLeg[k]);
    rightLeg->SetSprite(bunnyRightLeg[k]);
    leftHand->SetSprite(bunnyLeftHand[k]);
    rightHand->SetSprite(bunnyRightHand[k]);
    body->SetSprite(bunnyBody[k]);
  }
  if (materialBunny && bunnyTexture.size() >= 2) materialBunny->mainTexture = bunnyTexture[1];
}

void PlayerController::OnFrame() {
  // Fallen past all of the map's ground: the same as a hazard.
  if (GameManager* gm = GameManager::_gameManager; gm && canDie && object()->position().y < gm->KillPlaneY()) Die();
  if (!checkGroundPos) return;
  const plat::Vec3 feet = checkGroundPos->position();
  isGround = plat::Physics::OverlapCircle({feet.x, feet.y}, kGroundRadius, Layers::kGround);

  const bool oneButton = Assist::OneButton();
  // No false start: the start count holds the run however sprint is pressed;
  // one held through it sets off as it ends.
  const bool counting = GameManager::_gameManager && GameManager::_gameManager->StartCounting();
  if (oneButton) {
    // The run walks by itself once game time runs (after the start count,
    // after each continue).
    if (!isDie && !finish && !counting && plat::Time::timeScale() > 0) start = true;
    isFast = false;
  } else {
    if (Assist::SprintToggle()) {
      if (Controls::WentDown(Controls::Sprint)) isFast = !isFast;
    } else {
      if (Controls::Held(Controls::Sprint)) isFast = true;
      if (Controls::WentUp(Controls::Sprint)) isFast = false;
    }
    // A sprint held (the key, a finger on the sprint button, a pad; or
    // switched on, as a toggle) starts the run whenever it may go on: after
    // a continue, a respawn or a check-point skip as at the start, without
    // letting go and pressing again.
    if (!counting && (Controls::WentDown(Controls::Sprint) || (isFast && !isDie && !finish))) start = true;
  }

  if (!isDie && start && !finish) {
    float speed = kRunSpeed;
    if (isFast) {
      // A bridge is floor too (it has its own layer, for the jump's reach): on
      // one the sprint keeps its run cycle instead of taking a jump pose, one
      // of which is a somersault. Rising from a jump is not floor: the jump
      // chose its pose, and the feet reach the ground for another frame or two.
      const bool footed =
          (isGround || plat::Physics::OverlapCircle({feet.x, feet.y}, kGroundRadius, Layers::kBridge)) &&
          !(_body && _body->velocity().y > kRisingSpeed);
      if (footed) {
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
    if (AnyJumpKeyWentDown()) Jump(kKeyboardJump);
    else if (plat::UISystem::OpenPresses() > 0) Jump();
    return;
  }
  if (Controls::WentDown(Controls::Jump)) Jump(kKeyboardJump);
}

void PlayerController::StartSprint() {
  if (!GameManager::_gameManager || !GameManager::_gameManager->StartCounting()) start = true;
  // As a toggle, each press of the button flips it; its release does nothing.
  isFast = Assist::SprintToggle() ? !isFast : true;
}

void PlayerController::StopSprint() {
  if (!Assist::SprintToggle()) isFast = false;
}

void PlayerController::Jump() { Jump(kJump); }

void PlayerController::Jump(const RunTuning::JumpStrength& strength) {
  if (!checkGroundPos || !_body) return;
  const plat::Vec3 feet = checkGroundPos->position();
  if (!isGround && !plat::Physics::OverlapCircle({feet.x, feet.y}, strength.bridgeRadius, Layers::kBridge)) return;
  _body->SetVelocity({_body->velocity().x, strength.velocity});
  ChooseJumpAnimation();
  checkJump = true;  // this airborne phase has its pose
  if (_anim) _anim->SetBool("Slide", false);
}

// Only switches the slide on, when a bridge is underfoot. Switching it off is left to a jump, the
// end of a slope or a death.
void PlayerController::CheckGround() {
  if (!checkGroundPos) return;
  const plat::Vec3 feet = checkGroundPos->position();
  if (plat::Physics::OverlapCircle({feet.x, feet.y}, kCheckGroundRadius, Layers::kBridge) && _anim)
    _anim->SetBool("Slide", true);
}

void PlayerController::NoticeFinish() {
  if (checkPointNotice) checkPointNotice->SetActive(false);
}

// Gives back one life and lets deaths count again. It leaves isDie, start and the position as they
// are, and OnFrame() does not move the bunny while isDie holds.
void PlayerController::Revive() {
  life = 1;
  if (UIManager::_uiManager) UIManager::_uiManager->SetLife(1);
  canDie = true;
}

void PlayerController::ChooseJumpAnimation() {
  jumpType = plat::Random::Range(0, 2);
  // Clip names count from 1: jumpType 0 plays "jump1".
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
  } else if (RunState::Dying() && (tag == Tags::kCarrot || tag == Tags::kCup || tag == Tags::kCheckPoint ||
                                    tag == Tags::kFinish)) {
    // Flung up or fallen, a dying or dead bunny takes nothing and reaches no goal.
    return;
  } else if (tag == Tags::kCarrot) {
    Carrot::Take(o, totalCarrotOfCurrentMap);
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
  // Leaving the trigger turns the bunny upright again, whichever way the slope had tilted it.
  if (tag == Tags::kSlopeDownBegin || tag == Tags::kSlopeUpBegin)
    plat::Tweens::RotateTo(object(), {0, 0, 0}, isFast ? 0.2f : 0.3f, plat::Ease::Linear);
  if (tag == Tags::kSlopeDown) checkSide = false;
}

void PlayerController::TakeCup(plat::SceneObject* cupObject) {
  // Within the lock a cup only sounds.
  if (canGetCup) {
    AudioManager::PlayEffect(AudioManager::kCup);
    return;
  }
  canGetCup = true;
  StartRoutine(WaitToGetCup());
  Cup::Take(cupObject);
}

void PlayerController::PassCheckPoint(plat::Collider* trigger) {
  GameManager* gm = GameManager::_gameManager;
  // After the skip power-up check points no longer count.
  if (gm && !gm->useCheckPoint) {
    currentPoint += 1;
    trigger->SetEnabled(false);
  }
  AudioManager::PlayEffect(AudioManager::kCheckPoint);
}

void PlayerController::Die() {
  if (_anim) {
    _anim->SetBool("Slide", false);
    _anim->SetBool("Slide1", false);
  }
  if (!canDie) return;
  plat::Log::Write("DIED");
  canDie = false;
  isDie = true;
  // Practice: the last life is never lost; the run goes on from the check point.
  if (!(Assist::Practice() && life <= 1)) life -= 1;
  const bool gameOver = life < 1;
  if (gameOver) start = false;
  else StartRoutine(ContinousGame());
  // The spin and the fling.
  plat::SceneObject* self = object();
  const plat::Vec3 p = self->position();
  plat::Tweens::RotateTo(self, {0, 0, kDeathSpin}, kDeathTime, plat::Ease::Linear);
  plat::Tweens::MoveTo(self, {p.x + 5, p.y + 5, 0}, kDeathTime, plat::Ease::Linear);

  AudioManager::PlayEffect(AudioManager::kDeath);
  UIManager* ui = Presentation::Need(UIManager::_uiManager, "The HUD");
  if (gameOver) {
    AudioManager::StopMusic();
    AudioManager::PlayEffect(AudioManager::kEnd);
  }
  if (!ui) return;
  ui->SetLife(life);
  if (gameOver) ShowLosePanel(ui);
}

void PlayerController::EndAttempt(const plat::Message& why) {
  plat::Log::Write(why.English() + "; the attempt ends");
  canDie = false;
  start = false;
  isDie = true;
  life = 0;
  plat::Toast::Show(why, plat::Toast::kLong);
  UIManager* ui = Presentation::Need(UIManager::_uiManager, "The HUD");
  if (!ui) return;
  ui->SetLife(life);
  ShowLosePanel(ui);
}

void PlayerController::Finish() {
  finish = true;
  const int score = plat::Random::Range(250, 299);
  GameManager* gm = GameManager::_gameManager;
  const RunRecords::Earned earned = RunRecords::RecordFinish({RunChoice::level, RunChoice::map, score,
                                                              gm ? gm->cup : 0, life, colletectedCarrot,
                                                              totalCarrotOfCurrentMap});

  AudioManager::StopMusic();
  AudioManager::PlayEffect(AudioManager::kEnd);
  UIManager* ui = Presentation::Need(UIManager::_uiManager, "The HUD");
  if (!ui) return;
  for (plat::SceneObject* o : {ui->winGameButtons, ui->looseGameButtons, ui->totalRespawn}) SetActive(o, false);
  for (plat::SceneObject* o : {ui->finishGame, ui->winGame}) SetActive(o, true);
  if (ui->levelorCheckPointBtn && !ui->levelOrCheckPoint.empty())
    ui->levelorCheckPointBtn->SetSprite(ui->levelOrCheckPoint[0]);
  else
    Presentation::Missing("The end panel's level button (levelorCheckPointBtn, levelOrCheckPoint)");
  if (Presentation::Need(ui->gameScore, "The end panel's score (gameScore)")) ui->gameScore->SetText(std::to_string(score));
  if (Presentation::Need(ui->bestScore, "The end panel's best score (bestScore)"))
    ui->bestScore->SetText(std::to_string(earned.best));
  if (ui->fullCup && ui->fullCupSpr.size() >= 2)
    ui->fullCup->SetSprite(ui->fullCupSpr[earned.allCups ? 1 : 0]);
  else
    Presentation::Missing("The end panel's cup record icon (fullCup, fullCupSpr)");
  if (ui->noSlam && ui->noSlamSpr.size() >= 2)
    ui->noSlam->SetSprite(ui->noSlamSpr[earned.noLifeLost ? 1 : 0]);
  else
    Presentation::Missing("The end panel's life record icon (noSlam, noSlamSpr)");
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

// Reopens cup pickup after kCupLock, long enough for the taken cup's animation to start without
// the same cup counting twice in that second.
plat::Routine PlayerController::WaitToGetCup() {
  co_await plat::WaitSeconds{kCupLock};
  canGetCup = false;
}

PLAT_REGISTER(PlayerController);
