#pragma once
#include <string>
#include <vector>

#include "game/data/RunState.h"
#include "game/play/RunTuning.h"
#include "platform/text/Message.h"
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Routine.h"

namespace plat {
class SceneObject;
class Animator;
class RigidBody;
class Sprite;
class SpriteRenderer;
class Texture;
class Material;
class Collider;
}  // namespace plat

// The bunny: set-up for a map, the run, jumps, slopes and bridges, and what
// each contact means (carrots, cups, check points, springs, hazards, the
// finish). The run state lives in its static fields.
class PlayerController : public plat::Behaviour {
 public:
  plat::RigidBody* _body = nullptr;
  plat::Animator* _anim = nullptr;
  plat::SceneObject* checkGroundPos = nullptr;
  std::vector<plat::Texture*> bunnyTexture;
  plat::Material* materialBunny = nullptr;
  plat::SceneObject* skate = nullptr;  // bound by the scene data; not read
  static inline int& currentPoint = RunState::currentPoint;
  static inline bool& start = RunState::start;
  plat::SceneObject* checkPointNotice = nullptr;
  int totalCarrotOfCurrentMap = 0;
  static inline int& life = RunState::life;
  static inline bool& isDie = RunState::isDie;
  static inline bool& finish = RunState::finish;
  static inline int& colletectedCarrot = RunState::carrots;  // carrots taken in this attempt
  plat::SpriteRenderer* leftLeg = nullptr;
  plat::SpriteRenderer* rightLeg = nullptr;
  plat::SpriteRenderer* leftHand = nullptr;
  plat::SpriteRenderer* rightHand = nullptr;
  plat::SpriteRenderer* body = nullptr;
  std::vector<plat::Sprite*> bunnyLeftLeg;
  std::vector<plat::Sprite*> bunnyRightLeg;
  std::vector<plat::Sprite*> bunnyBody;
  std::vector<plat::Sprite*> bunnyLeftHand;
  std::vector<plat::Sprite*> bunnyRightHand;
  bool isGround = false;
  bool isFast = false;
  bool canSlide = false;  // bound by the scene data; not read

  static void Reflect(plat::ClassBuilder<PlayerController>& c);

  void OnStart() override;
  void OnFrame() override;
  void OnContactStart(const plat::Contact& contact) override;
  void OnTriggerEnter(plat::Collider* other) override;
  void OnTriggerLeave(plat::Collider* other) override;

  void StartSprint();
  void StopSprint();
  // The on-screen `Jump`; the keyboard's (and the pad's) is the same jump
  // with its own strength: off the ground, or near a bridge within the
  // strength's radius of the ground-check point.
  void Jump();
  void Jump(const RunTuning::JumpStrength& strength);
  void CheckGround();
  void NoticeFinish();

  // A respawn after a game over puts the character back in play: one life
  // and a working death guard (see GameManager::Next).
  void Revive();

 private:
  void ChooseJumpAnimation();
  // The contact branches. Each changes the run state and the store first and
  // then shows and sounds it, so a missing piece of presentation costs nothing.
  void TakeCup(plat::SceneObject* cupObject);
  void PassCheckPoint(plat::Collider* trigger);
  void Die();
  // The map cannot be played (no content, no level data for it): the attempt
  // ends as a game over, with the reason on screen and the panel's way back.
  void EndAttempt(const plat::Message& why);
  void Finish();
  plat::Routine ContinousGame();
  plat::Routine WaitToGetCup();

  bool checkJump = false;
  bool checkSide = false;
  bool canDie = false;
  int jumpType = 0;
  bool canGetCup = false;
};
