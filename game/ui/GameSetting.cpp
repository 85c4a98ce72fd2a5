#include "game/ui/GameSetting.h"

#include "game/play/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

void GameSetting::Reflect(plat::ClassBuilder<GameSetting>& c) {
  c.Field("_anim", &GameSetting::_anim)
      .Field("showSetiing", &GameSetting::showSetiing)
      .Field("setiingOption", &GameSetting::setiingOption)
      .Op("ShowSetting", &GameSetting::ShowSetting)
      .Op("ShowSettingOption", &GameSetting::ShowSettingOption);
}

void GameSetting::OnStart() { _anim = object()->Get<plat::Animator>(); }

void GameSetting::ShowSetting() {
  plat::Log::Write(std::string("SHOW ") + plat::BoolText(showSetiing));
  showSetiing = !showSetiing;
  // The drop-down is a panel over the run: it holds it while open, and the
  // manager brings the run back once the last panel is gone.
  if (showSetiing && GameManager::_gameManager) GameManager::_gameManager->HoldRun();
  if (!_anim) return;
  _anim->Play(showSetiing ? "SettingBtn" : "Setting1Btn");
}

void GameSetting::ShowSettingOption() {
  plat::Log::Write("1111111");
  if (showSetiing) {
    plat::Log::Write("22222222");
    if (setiingOption) setiingOption->SetActive(true);
  } else {
    plat::Log::Write("3333333");
    if (setiingOption) setiingOption->SetActive(false);
  }
}

PLAT_REGISTER(GameSetting);
