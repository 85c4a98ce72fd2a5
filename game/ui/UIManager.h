#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class UIImage;
class UIText;
class Sprite;
class Texture;
class Material;
}  // namespace plat

// The gameplay HUD: owns the parsed level data for the scene, anchors the two
// corner groups, drives the progress bar and shows the counters. Created
// first in the gameplay scene so every later reader finds the level data.
class UIManager : public plat::Behaviour {
 public:
  static UIManager* _uiManager;
  plat::SceneObject* player = nullptr;
  plat::SceneObject* redPoint = nullptr;
  plat::SceneObject* startPoint = nullptr;
  plat::SceneObject* endPoint = nullptr;
  plat::SceneObject* virtualStartPoint = nullptr;
  plat::SceneObject* virtualEndPoint = nullptr;
  plat::UIText* achivedCarrot = nullptr;
  plat::UIText* zero = nullptr;
  plat::UIText* itemCheckPoint = nullptr;
  plat::UIText* itemFlash = nullptr;
  plat::UIText* itemMagnet = nullptr;
  plat::UIText* itemRespawn = nullptr;
  int temp = 0;
  plat::UIText* life = nullptr;
  plat::JsonValue _dataMap;
  plat::SceneObject* virtualCheckPoint = nullptr;
  plat::SceneObject* roadStatus = nullptr;
  plat::UIImage* carrotStatus = nullptr;
  std::vector<plat::SceneObject*> cupImage = std::vector<plat::SceneObject*>(4, nullptr);
  plat::SceneObject* cupCollect = nullptr;  // bound by the scene data; not read
  plat::SceneObject* finishGame = nullptr;
  plat::SceneObject* winGame = nullptr;
  plat::SceneObject* loseGame = nullptr;
  plat::SceneObject* other = nullptr;  // bound by the scene data; not read
  plat::SceneObject* score = nullptr;
  plat::SceneObject* achivement = nullptr;
  plat::SceneObject* totalRespawn = nullptr;
  plat::SceneObject* winGameButtons = nullptr;
  plat::SceneObject* looseGameButtons = nullptr;
  plat::UIText* gameScore = nullptr;
  plat::UIText* bestScore = nullptr;
  std::vector<plat::Sprite*> levelOrCheckPoint = std::vector<plat::Sprite*>(2, nullptr);
  plat::UIImage* levelorCheckPointBtn = nullptr;
  plat::UIImage* fullCup = nullptr;
  plat::UIImage* noSlam = nullptr;
  plat::UIImage* hightScore = nullptr;  // bound by the scene data; not read
  std::vector<plat::Sprite*> fullCupSpr = std::vector<plat::Sprite*>(2, nullptr);
  std::vector<plat::Sprite*> noSlamSpr = std::vector<plat::Sprite*>(2, nullptr);
  std::vector<plat::Sprite*> hightScoreSpr = std::vector<plat::Sprite*>(2, nullptr);  // bound by the scene data; not read
  plat::Material* backgroundMat = nullptr;
  std::vector<plat::Texture*> backgroundTexture;
  int numberOfCheckPoint = 0;

  // The flash, magnet and check-point buttons, greyed while none is owned.
  std::vector<plat::UIImage*> powerUpButtons;
  // A counter never grows past its card: at most "99+".
  static constexpr int kMaxShownCount = 99;
  static std::string CountText(int value);

  plat::SceneObject* statusParent = nullptr;
  plat::SceneObject* cupsParent = nullptr;

  static void Reflect(plat::ClassBuilder<UIManager>& c);

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

  void SetLife(int value);
  void SetAchive(int value);
  void SetItemCheckPoint(int value);
  void SetItemFlash(int value);
  void SetItemMagnet(int value);

 private:
  void UpdateCornerObjectsPosition();
  // A distance along the map as a local x on the bar.
  float BarPosition(float distance) const;

  uint64_t screenSeen_ = 0;  // Screen::changes() when the corners were placed
  bool logged_ = false;
  float distanceReal = 0;
  float distanceVirtual = 0;
  plat::SceneObject* obj = nullptr;
  float startPos = 0;
};
