/*
 * Runs the main menu: a front page (menu1), the level page (menu2), the map page (menu3) and the
 * shop. A page change hides one and shows another, and the slides between the front and level
 * pages finish in Complete and Complete1, called by name when the tween ends. The chosen level and
 * map are kept in statics, the unlocks and the carrot total in the preference store. OnCreate
 * fills the pages from that store and hands the audio switches over, which OnDestroy takes back.
 */
#include "game/menu/Menu1.h"

#include "game/data/SaveKeys.h"
#include "game/menu/Shop.h"
#include "game/services/AdsHandler.h"
#include "game/services/HouseAds.h"
#include "platform/ads/AdsSystem.h"
#include "game/services/AudioManager.h"
#include "game/services/Boards.h"
#include "game/ui/Shake.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Tween.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"

using plat::Prefs;

Menu1* Menu1::_mainmenu = nullptr;

namespace {
// The menu's background slide and the panel's growth after it: one ease
// each, short enough that a panel takes a press 0.35 s after the one that
// opened it.
constexpr float kMoveSeconds = 0.2f;
constexpr float kGrowSeconds = 0.15f;
// Only the height differs: the background rests 5.7 up behind the front page and 5.7 down behind
// the others.
const plat::Vec3 kBackgroundDown{0, -5.7f, 90};
const plat::Vec3 kBackgroundUp{0, 5.7f, 90};

void Show(plat::SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void Menu1::Reflect(plat::ClassBuilder<Menu1>& c) {
  c.Static("_mainmenu", &Menu1::_mainmenu)
      .Field("backGround", &Menu1::backGround)
      .Field("menu1", &Menu1::menu1)
      .Field("menu2", &Menu1::menu2)
      .Field("menu21", &Menu1::menu21)
      .Field("menu3", &Menu1::menu3)
      .Field("shop", &Menu1::shop)
      .Field("levelLock", &Menu1::levelLock)
      .Field("mapLock", &Menu1::mapLock)
      .Field("mapInfo", &Menu1::mapInfo)
      .Field("mapNumber", &Menu1::mapNumber)
      .Field("cupRecord", &Menu1::cupRecord)
      .Field("lifeRecode", &Menu1::lifeRecode)
      .Field("carrotCollectRecode", &Menu1::carrotCollectRecode)
      .Field("cupRecodeSpr", &Menu1::cupRecodeSpr)
      .Field("lifeRecodeSpr", &Menu1::lifeRecodeSpr)
      .Field("carrotCollectRecodeSpr", &Menu1::carrotCollectRecodeSpr)
      .Field("bestScore", &Menu1::bestScore)
      .Static("selectedLevel", &Menu1::selectedLevel)
      .Static("selectedMap", &Menu1::selectedMap)
      .Field("musicBtn", &Menu1::musicBtn)
      .Field("soundBtn", &Menu1::soundBtn)
      .Field("musicSpr", &Menu1::musicSpr)
      .Field("soundSpr", &Menu1::soundSpr)
      .Field("totalCarrot", &Menu1::totalCarrot)
      .Field("totalCarrotHave", &Menu1::totalCarrotHave)
      .Static("shopFrom", &Menu1::shopFrom)
      .Op("AudioOnOffButtonClick", &Menu1::AudioOnOffButtonClick)
      .Op("StartGame", &Menu1::StartGame)
      .Op("LevelSelect", &Menu1::LevelSelect)
      .Op("MapSelect", &Menu1::MapSelect)
      .Op("BackFromLevelSelector", &Menu1::BackFromLevelSelector)
      .Op("BackFromMapSelector", &Menu1::BackFromMapSelector)
      .Op("Shop", &Menu1::Shop)
      .Op("BackFromShop", &Menu1::BackFromShop)
      .Op("Complete", &Menu1::Complete)
      .Op("Complete1", &Menu1::Complete1);
}

// Needs totalCarrot, and no null in levelLock or mapNumber: the first one missing ends the method,
// and the steps after it do not run.
void Menu1::OnCreate() {
  if (!totalCarrot) return;
  totalCarrot->SetText(std::to_string(Prefs::GetInt(SaveKeys::kCarrot)));
  _mainmenu = this;
  AudioManager::switches = {this, &musicBtn, &musicSpr, &soundBtn, &soundSpr};
  // Written before the locks are read, so a new save shows the first level open.
  Prefs::SetInt(SaveKeys::LevelKey(0), 1);
  for (size_t i = 0; i < levelLock.size(); ++i) {
    if (!levelLock[i]) return;
    levelLock[i]->SetActive(Prefs::GetInt(SaveKeys::LevelKey(int(i))) != 1);
  }
  Prefs::SetInt(SaveKeys::MapKey(SaveKeys::kMap, 0, 0), 1);
  for (size_t i = 0; i < mapNumber.size(); ++i) {
    if (!mapNumber[i]) return;
    mapNumber[i]->SetText(std::to_string(i + 1));
  }
  // Gameplay may have left the game paused.
  plat::Time::SetTimeScale(1);

  // The gameplay Shop button: open the shop at once, as if entered from this
  // level's map selector, so its back button lands there.
  if (RunChoice::shopFromGameplay) {
    // Cleared at once, so the next menu does not open the shop again.
    RunChoice::shopFromGameplay = false;
    OpenShopFromGameplay();
  }
}

// Puts the pages in the state StartGame and LevelSelect would have left, without the slide. The
// map locks are filled now because BackFromShop, sent to menu3 by shopFrom = 1, shows that page
// without filling it.
void Menu1::OpenShopFromGameplay() {
  if (backGround) backGround->SetPosition(kBackgroundDown);
  Show(menu1, false);
  Show(totalCarrotHave, true);
  ShowMapLocks(selectedLevel);
  shopFrom = 1;
  Show(shop, true);
}

// Each map shows either its info or its lock. The walk ends at the first missing object, so
// mapInfo must be as long as mapLock.
void Menu1::ShowMapLocks(int level) {
  for (size_t j = 0; j < mapLock.size(); ++j) {
    if (j >= mapInfo.size() || !mapInfo[j] || !mapLock[j]) return;
    bool unlocked = Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kMap, level, int(j))) == 1;
    mapInfo[j]->SetActive(unlocked);
    mapLock[j]->SetActive(!unlocked);
  }
}

// The boards send what waits while the menu is up; a tap on a house ad for
// the shop (the banner over the map selector) opens the shop at that page.
void Menu1::OnFrame() {
  Boards::Tick();
  const auto tap = plat::AdsSystem::TakeHouseAdTap();
  if (!tap || (*tap != HouseAds::kSkins && *tap != HouseAds::kPowerUps) || !shop) return;
  // The page in view decides where the shop's back button leads: 1 to the maps, 0 to the levels.
  Shop(menu3 && menu3->activeInHierarchy() ? 1 : 0);
  // Inside this class Shop names the method, so the type needs the leading colons.
  if (auto* s = shop->Get<::Shop>()) s->SelectBtn(*tap == HouseAds::kSkins ? 0 : 1);
}

void Menu1::OnStart() {
  if (AudioManager::audioManager) AudioManager::audioManager->SetupMusicAndSound();
}


void Menu1::OnDestroy() {
  // The next menu registers itself; nobody may reach this one any more.
  if (_mainmenu == this) _mainmenu = nullptr;
  // A newer menu may already own the switches; they are cleared only while they still point at
  // this one's buttons, which are about to go.
  if (AudioManager::switches.owner == this) AudioManager::switches = {};
}

void Menu1::AudioOnOffButtonClick(int type) {
  if (AudioManager::audioManager) AudioManager::audioManager->MusicAndSound(type);
}

void Menu1::StartGame() {
  if (!backGround) return;
  // The tween calls Complete by its name, so that Op must stay registered in Reflect; the level
  // page appears only once the slide is over.
  plat::Tweens::MoveTo(backGround, kBackgroundDown, kMoveSeconds, plat::Ease::EaseOut, object(), "Complete");
  Show(menu1, false);
  Show(totalCarrotHave, true);
}

void Menu1::Complete() {
  plat::Log::Write("Completed");
  Show(menu2, true);
  // LevelSelect and BackFromMapSelector leave menu21 at scale 0, so it grows from nothing on each
  // return.
  if (menu21) plat::Tweens::ScaleTo(menu21, plat::Vec3::One(), kGrowSeconds, plat::Ease::EaseOut);
}

void Menu1::LevelSelect(int currentLevel) {
  if (AdsHandler* ads = AdsHandler::GetInstance()) ads->ShowBannerAd(true);
  selectedLevel = currentLevel;
  if (Prefs::GetInt(SaveKeys::LevelKey(currentLevel)) != 1) {
    // The lock sits on the level's button: shake the button, say what opens it.
    if (currentLevel > 0 && size_t(currentLevel) < levelLock.size() && levelLock[size_t(currentLevel)]) {
      Shake::Start(levelLock[size_t(currentLevel)]->parent());
      // Levels count from 0, so the index is also the player's number of the level before: index 2
      // says to finish level 2 to unlock level 3.
      plat::Toast::Show(plat::Message(plat::N_("Finish map 10 of level {0} to unlock level {1}"))
                            .Number(currentLevel)
                            .Number(currentLevel + 1),
                        plat::Toast::kShort);
    }
    return;
  }
  Show(menu2, false);
  Show(menu3, true);
  if (menu21) menu21->SetLocalScale({0, 0, 0});
  ShowMapLocks(currentLevel);
  // A page fetches the run's scene and this level's music first, so a map's
  // tap finds them in.
  plat::Scenes::Prefetch("Gameplay");
  AudioManager* audio = AudioManager::audioManager;
  // The index is checked because there may be fewer tracks than levels; a level without one just
  // skips the fetch.
  if (audio && size_t(currentLevel) < audio->gameBg.size() && audio->gameBg[size_t(currentLevel)])
    audio->gameBg[size_t(currentLevel)]->Prefetch();
}

void Menu1::MapSelect(int currentMap) {
  selectedMap = currentMap;
  // An index outside the scene's lists returns before a key is built from it or mapLock is
  // indexed.
  bool levelKnown = selectedLevel >= 0 && size_t(selectedLevel) < levelLock.size();
  bool mapKnown = currentMap >= 0 && size_t(currentMap) < mapLock.size();
  if (!levelKnown || !mapKnown) return;
  if (Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kMap, selectedLevel, currentMap)) != 1) {
    if (currentMap > 0 && mapLock[size_t(currentMap)]) {
      Shake::Start(mapLock[size_t(currentMap)]->parent());
      plat::Toast::Show(
          plat::Message(plat::N_("Finish map {0} to unlock map {1}")).Number(currentMap).Number(currentMap + 1),
          plat::Toast::kShort);
    }
    return;
  }
  if (AudioManager::audioManager && AudioManager::audioManager->audioMan) AudioManager::audioManager->audioMan->Stop();
  plat::Scenes::Load("Gameplay");
}

// Goes from the map page back to the level page, despite the name; BackFromMapSelector is the one
// that leaves the level page for the front.
void Menu1::BackFromLevelSelector() {
  Show(menu2, true);
  if (menu21) plat::Tweens::ScaleTo(menu21, plat::Vec3::One(), kGrowSeconds, plat::Ease::EaseOut);
  Show(menu3, false);
}

void Menu1::BackFromMapSelector() {
  if (!backGround) return;
  plat::Tweens::MoveTo(backGround, kBackgroundUp, kMoveSeconds, plat::Ease::EaseOut, object(), "Complete1");
  Show(menu2, false);
  if (menu21) menu21->SetLocalScale({0, 0, 0});
  Show(totalCarrotHave, false);
  if (AdsHandler* ads = AdsHandler::GetInstance()) ads->ShowBannerAd(false);
}

void Menu1::Complete1() { Show(menu1, true); }

// The index says which page the shop covers, and BackFromShop reopens that one from shopFrom. Any
// other index changes nothing.
void Menu1::Shop(int index) {
  if (index == 1) {
    shopFrom = 1;
    Show(menu3, false);
  } else if (index == 0) {
    shopFrom = 0;
    Show(menu2, false);
  } else {
    return;
  }
  Show(shop, true);
}

void Menu1::BackFromShop() {
  if (shopFrom == 1) {
    Show(shop, false);
    Show(menu3, true);
  } else if (shopFrom == 0) {
    Show(shop, false);
    Show(menu2, true);
  }
}

PLAT_REGISTER(Menu1);
