// Placeholder definitions; the manager is being written.
#include "game/play/GameManager.h"

#include "platform/scene/SceneObject.h"

GameManager* GameManager::_gameManager = nullptr;
bool GameManager::loadShopFromGamePlay = false;

void GameManager::Reflect(plat::ClassBuilder<GameManager>& c) {
  c.Static("_gameManager", &GameManager::_gameManager).Static("loadShopFromGamePlay", &GameManager::loadShopFromGamePlay);
}
void GameManager::OnCreate() {}
void GameManager::OnDestroy() {}
void GameManager::PauseGame() {}
void GameManager::ResumeGame() {}
void GameManager::Retry() {}
void GameManager::HelpGame() {}
void GameManager::CloseHelp() {}
void GameManager::Next() {}
void GameManager::Shop() {}
void GameManager::BackToMenu() {}
void GameManager::FlashItem() {}
void GameManager::MagnetItem() {}
void GameManager::CheckPointItem() {}
plat::Routine GameManager::TimeUSeItem() { co_return; }
void GameManager::Respawn() {}

PLAT_REGISTER(GameManager);
