// Placeholder definitions; the HUD is being written.
#include "game/ui/UIManager.h"

#include "platform/scene/SceneObject.h"

UIManager* UIManager::_uiManager = nullptr;

void UIManager::Reflect(plat::ClassBuilder<UIManager>& c) { c.Static("_uiManager", &UIManager::_uiManager); }
void UIManager::OnCreate() { _uiManager = this; }
void UIManager::OnStart() {}
void UIManager::OnFrame() {}
void UIManager::OnDestroy() {
  if (_uiManager == this) _uiManager = nullptr;
}
void UIManager::SetLife(int) {}
void UIManager::SetAchive(int) {}
void UIManager::SetItemCheckPoint(int) {}
void UIManager::SetItemFlash(int) {}
void UIManager::SetItemMagnet(int) {}
void UIManager::UpdateCornerObjectsPosition() {}

PLAT_REGISTER(UIManager);
