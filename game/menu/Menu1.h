#pragma once
#include <string>
#include <vector>

#include "game/data/RunChoice.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class UIImage;
class UIText;
class Sprite;
}  // namespace plat

// The main-menu controller: switches between the title panel, the level
// selector, the map selector and the shop, shows locks and records from the
// store, keeps the selection and enters the gameplay scene.
class Menu1 : public plat::Behaviour {
 public:
  // The menu now in use, or null. The shop, the records and the back key reach the panels through
  // it, so they must test it first.
  static Menu1* _mainmenu;
  plat::SceneObject* backGround = nullptr;
  plat::SceneObject* menu1 = nullptr;
  plat::SceneObject* menu2 = nullptr;
  plat::SceneObject* menu21 = nullptr;
  plat::SceneObject* menu3 = nullptr;
  plat::SceneObject* shop = nullptr;
  // Indexed by level, while mapLock, mapInfo and the record lists below are indexed by map within
  // the selected level.
  std::vector<plat::SceneObject*> levelLock;
  std::vector<plat::SceneObject*> mapLock;
  std::vector<plat::SceneObject*> mapInfo;
  std::vector<plat::UIText*> mapNumber;
  std::vector<plat::UIImage*> cupRecord;
  std::vector<plat::UIImage*> lifeRecode;
  std::vector<plat::UIImage*> carrotCollectRecode;
  std::vector<plat::Sprite*> cupRecodeSpr;
  std::vector<plat::Sprite*> lifeRecodeSpr;
  std::vector<plat::Sprite*> carrotCollectRecodeSpr;
  std::vector<plat::UIText*> bestScore;
  // References, not copies: a write here is a write to RunChoice, and registering their address
  // exposes that same variable.
  static inline int& selectedLevel = RunChoice::level;
  static inline int& selectedMap = RunChoice::map;
  plat::UIImage* musicBtn = nullptr;
  plat::UIImage* soundBtn = nullptr;
  std::vector<plat::Sprite*> musicSpr;
  std::vector<plat::Sprite*> soundSpr;
  plat::UIText* totalCarrot = nullptr;
  plat::SceneObject* totalCarrotHave = nullptr;
  static inline int& shopFrom = RunChoice::shopFrom;

  static void Reflect(plat::ClassBuilder<Menu1>& c);

  void OnCreate() override;
  void OnStart() override;
  // The online boards send what waits while the menu is up too; a tap on a
  // house ad for the shop opens it.
  void OnFrame() override;
  void OnDestroy() override;

  void AudioOnOffButtonClick(int type);
  void StartGame();
  void LevelSelect(int currentLevel);
  void MapSelect(int currentMap);
  void BackFromLevelSelector();
  void BackFromMapSelector();
  void Shop(int index);
  void BackFromShop();

 private:
  // Called by name when a background tween ends, which is why these are registered as operations
  // although private.
  void Complete();
  void Complete1();
  void OpenShopFromGameplay();
  void ShowMapLocks(int level);
};
