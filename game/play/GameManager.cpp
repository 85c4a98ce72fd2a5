#include "game/play/GameManager.h"

bool GameManager::loadShopFromGamePlay = false;

void GameManager::Reflect(plat::ClassBuilder<GameManager>& c) {
  c.Static("loadShopFromGamePlay", &GameManager::loadShopFromGamePlay);
}

PLAT_REGISTER(GameManager);
