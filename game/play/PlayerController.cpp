// Placeholder definitions; the character is being written.
#include "game/play/PlayerController.h"

#include "platform/scene/SceneObject.h"

int PlayerController::currentPoint = 0;
bool PlayerController::start = false;
int PlayerController::life = 0;
bool PlayerController::isDie = false;
bool PlayerController::finish = false;

void PlayerController::Reflect(plat::ClassBuilder<PlayerController>& c) {
  c.Static("currentPoint", &PlayerController::currentPoint)
      .Static("start", &PlayerController::start)
      .Static("life", &PlayerController::life)
      .Static("isDie", &PlayerController::isDie)
      .Static("finish", &PlayerController::finish);
}
void PlayerController::OnStart() {}
void PlayerController::OnFrame() {}
void PlayerController::OnContactStart(const plat::Contact&) {}
void PlayerController::OnTriggerEnter(plat::Collider*) {}
void PlayerController::OnTriggerLeave(plat::Collider*) {}
void PlayerController::StartSprint() {}
void PlayerController::StopSprint() {}
void PlayerController::Jump() {}
void PlayerController::CheckGround() {}
void PlayerController::NoticeFinish() {}
void PlayerController::Revive() {}
void PlayerController::ChooseJumpAnimation() {}
plat::Routine PlayerController::ContinousGame() { co_return; }
plat::Routine PlayerController::WaitToGetCup() { co_return; }

PLAT_REGISTER(PlayerController);
