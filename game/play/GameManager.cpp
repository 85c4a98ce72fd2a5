#include "game/play/GameManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/data/Assist.h"
#include "game/data/LevelData.h"
#include "game/data/RunChoice.h"
#include "game/data/RunState.h"
#include "game/data/SaveKeys.h"
#include "game/data/Tags.h"
#include "game/menu/Shop.h"
#include "game/play/HazardMarks.h"
#include "game/play/KillPlane.h"
#include "game/services/AudioManager.h"
#include "game/services/Boards.h"
#include "game/services/Controls.h"
#include "game/services/HouseAds.h"
#include "game/ui/GameSetting.h"
#include "game/ui/RespawnButton.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/UIManager.h"
#include "platform/ads/AdsSystem.h"
#include "platform/anim/Animator.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIText.h"

using plat::Prefs;

GameManager* GameManager::_gameManager = nullptr;
bool GameManager::mapMissing = false;

namespace {

const plat::Vec3 kMapPosition{-7, -1.23f, 100};
// For a map without its KillPlane: well below the lowest collider's object,
// so no shape of the map (the tallest ground boxes are 8 units) reaches under it.
constexpr float kKillPlaneMargin = 20;

float LowestCollider(plat::SceneObject* root) {
  float lowest = root->position().y;
  std::vector<plat::SceneObject*> open{root};
  while (!open.empty()) {
    plat::SceneObject* o = open.back();
    open.pop_back();
    if (o->Get<plat::Collider>()) lowest = std::min(lowest, o->position().y);
    for (plat::SceneObject* c : o->children()) open.push_back(c);
  }
  return lowest;
}
constexpr float kPausedTimeScale = 0;
constexpr float kNormalTimeScale = 1;
constexpr float kItemSeconds = 10;

void ResetRun() {
  RunState::start = false;
  RunState::isDie = false;
  RunState::finish = false;
}

// Coming from the menu, the audio service that survived the load plays the
// level music. A scene opened straight from the build (tests, scripts) has
// only its own, created after this manager: its channels are bound already,
// so it plays before it registers itself.
AudioManager* AudioService() {
  if (AudioManager::audioManager) return AudioManager::audioManager;
  AudioManager* found = nullptr;
  if (plat::World* w = plat::World::Current())
    w->ForEach<AudioManager>([&](AudioManager& a) {
      if (!found) found = &a;
    });
  return found;
}

void Show(plat::SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

}  // namespace

void GameManager::Reflect(plat::ClassBuilder<GameManager>& c) {
  c.Static("_gameManager", &GameManager::_gameManager)
      .Field("pausePanel", &GameManager::pausePanel)
      .Field("help", &GameManager::help)
      .Field("anim", &GameManager::anim)
      .Field("itemCheckPoint", &GameManager::itemCheckPoint)
      .Field("itemFlash", &GameManager::itemFlash)
      .Field("itemMagnet", &GameManager::itemMagnet)
      .Field("flash", &GameManager::flash)
      .Field("useFlash", &GameManager::useFlash)
      .Field("useMagnet", &GameManager::useMagnet)
      .Field("useCheckPoint", &GameManager::useCheckPoint)
      .Static("cup", &GameManager::cup)
      .Field("scrollBGSpeed", &GameManager::scrollBGSpeed)
      .Field("springs", &GameManager::springs)
      .Field("resumeCount", &GameManager::resumeCount)
      .Field("shopPanel", &GameManager::shopPanel)
      .Field("gear", &GameManager::gear)
      .Field("assistBadges", &GameManager::assistBadges)
      .Field("magnetTimeLeft", &GameManager::magnetTimeLeft)
      .Static("loadShopFromGamePlay", &GameManager::loadShopFromGamePlay)
      .Field("map", &GameManager::map)
      .Op("PauseGame", &GameManager::PauseGame)
      .Op("ResumeGame", &GameManager::ResumeGame)
      .Op("Retry", &GameManager::Retry)
      .Op("HelpGame", &GameManager::HelpGame)
      .Op("CloseHelp", &GameManager::CloseHelp)
      .Op("Next", &GameManager::Next)
      .Op("Shop", &GameManager::Shop)
      .Op("CloseShop", &GameManager::CloseShop)
      .Op("BackToMenu", &GameManager::BackToMenu)
      .Op("FlashItem", &GameManager::FlashItem)
      .Op("MagnetItem", &GameManager::MagnetItem)
      .Op("CheckPointItem", &GameManager::CheckPointItem);
}

void GameManager::OnCreate() {
  // Each attempt is a new load of this scene: the cups are counted afresh.
  RunState::cups = 0;
  Assist::Load();
  RunState::assisted = false;
  RunState::poweredUp = false;
  NoteAssists();
  if (plat::App* app = plat::App::Current()) {
    // The boards send a new best time with the input of its attempt, from
    // this load on: a replay that opens this scene repeats it.
    if (Boards::Enabled()) app->BeginTake("Gameplay");
    pauseListener_ = app->AddPauseListener([this](bool paused) { OnAppPause(paused); });
    focusListener_ = app->AddFocusListener([this](bool focused) { OnAppPause(!focused); });
  }

  const int level = RunChoice::level;
  const std::string name = std::to_string(level) + std::to_string(RunChoice::map);
  plat::ObjectTemplate* content = plat::Resources::LoadTemplate(name);
  map = content ? plat::Instantiate(*content, plat::Vec3{}) : nullptr;
  mapMissing = map == nullptr;
  if (!map) return;
  map->SetPosition(kMapPosition);
  map->Add<HazardMarks>();
  // The map's own kill plane; a map made without one gets it from its colliders.
  if (KillPlane* plane = map->Get<KillPlane>())
    killPlaneY = map->TransformPoint({0, plane->height, 0}).y;
  else
    killPlaneY = LowestCollider(map) - kKillPlaneMargin;

  AudioManager* audio = AudioService();
  if (!audio || !audio->audioMan || level < 0 || size_t(level) >= audio->gameBg.size()) return;
  audio->audioMan->SetClip(audio->gameBg[size_t(level)]);
  audio->audioMan->SetLoop(true);
  audio->audioMan->Play();

  if (!anim) return;
  anim->Play("startgame");

  _gameManager = this;

  itemCheckPoint = Prefs::GetInt(SaveKeys::kItemCheckPoint);
  itemFlash = Prefs::GetInt(SaveKeys::kItemFlash);
  itemMagnet = Prefs::GetInt(SaveKeys::kItemMagnet);
  if (!UIManager::_uiManager) return;
  ShowPowerUpCounts();

  ResetRun();
  RunState::currentPoint = 0;

  // The end-of-map panel that reloaded this scene left game time stopped.
  plat::Time::SetTimeScale(kNormalTimeScale);
}

void GameManager::OnDestroy() {
  mapMissing = false;
  // Menus run at full speed.
  plat::Time::SetPace(1);
  if (plat::App* app = plat::App::Current()) {
    app->RemovePauseListener(pauseListener_);
    app->RemoveFocusListener(focusListener_);
  }
  // Nobody may reach a manager that is gone; the next set-up registers anew.
  if (_gameManager == this) _gameManager = nullptr;
}

bool GameManager::Paused() const { return pausePanel && pausePanel->activeInHierarchy(); }

bool GameManager::StartCounting() const {
  return anim && anim->enabled() && anim->currentState() == "startgame";
}

bool GameManager::EndPanelShown() const {
  UIManager* hud = UIManager::_uiManager;
  return hud && hud->finishGame && hud->finishGame->activeInHierarchy();
}

bool GameManager::PanelOver() const {
  return Paused() || (help && help->activeInHierarchy()) || (shopPanel && shopPanel->activeInHierarchy()) ||
         (gear && gear->showSetiing) || SettingsPanel::AnyOpen();
}

void GameManager::HoldRun() {
  // The end-of-map panel has stopped time itself and nothing comes back to it.
  if (EndPanelShown()) return;
  held_ = true;
  resumeLeft_ = 0;
  Show(resumeCount ? resumeCount->object() : nullptr, false);
  plat::Time::SetTimeScale(kPausedTimeScale);
}

void GameManager::ReleaseHold() {
  if (!held_ || PanelOver()) return;
  held_ = false;
  if (EndPanelShown()) return;
  // A bunny standing still has nothing to be caught out by: straight back.
  if (!RunState::start || RunState::isDie || RunState::finish || !resumeCount) {
    plat::Time::SetTimeScale(kNormalTimeScale);
    return;
  }
  resumeLeft_ = kResumeSteps * kResumeStepSeconds;
  resumeCount->object()->SetActive(true);
  TickResume(0);
}

void GameManager::TickResume(float dt) {
  if (resumeLeft_ <= 0) return;
  resumeLeft_ -= dt;
  // Within a rounding of the last step: the count ends on its frame.
  if (resumeLeft_ <= 1e-4f) {
    resumeLeft_ = 0;
    Show(resumeCount->object(), false);
    plat::Time::SetTimeScale(kNormalTimeScale);
    return;
  }
  const int n = int(std::ceil(resumeLeft_ / kResumeStepSeconds - 1e-4f));
  resumeCount->SetText(std::to_string(n));
  // Each number pops in and settles: a single ease out, no bounce.
  const float into = 1 - (resumeLeft_ - float(n - 1) * kResumeStepSeconds) / kResumeStepSeconds;
  const float t = std::min(1.f, into / 0.3f);
  const float k = 1.6f - 0.6f * (1 - (1 - t) * (1 - t));
  resumeCount->object()->SetLocalScale({k, k, 1});
}

void GameManager::NoteAssists() {
  plat::Time::SetPace(float(Assist::SpeedPercent()) / 100.0f);
  if (Assist::AnyOn()) RunState::assisted = true;
  if (badgesShown_ == int(RunState::assisted)) return;
  badgesShown_ = int(RunState::assisted);
  for (plat::SceneObject* o : assistBadges)
    if (o) o->SetActive(RunState::assisted);
}

void GameManager::OnFrame() {
  // Settings may change an assist in the middle of a run.
  NoteAssists();
  // A panel opened by a pick in the gear's drop-down folds the drop-down away.
  if (gear && gear->showSetiing &&
      (Paused() || SettingsPanel::AnyOpen() || (help && help->activeInHierarchy()) ||
       (shopPanel && shopPanel->activeInHierarchy())))
    gear->ShowSetting();
  // Held, nothing comes by: a start-animation's end or a settings panel
  // giving back what it found must not set the run going under a panel.
  if (held_ && PanelOver() && plat::Time::timeScale() != kPausedTimeScale) plat::Time::SetTimeScale(kPausedTimeScale);
  ReleaseHold();
  TickResume(plat::Time::unscaledDeltaTime());
  ShowMagnetTimeLeft();
  // A tap on a house ad for the shop (the interstitial before the result
  // panel) opens the shop at that page, over the run's end.
  if (const auto tap = plat::AdsSystem::TakeHouseAdTap();
      tap && (*tap == HouseAds::kSkins || *tap == HouseAds::kPowerUps) && shopPanel) {
    Shop();
    if (auto* s = shopPanel->Get<::Shop>()) s->SelectBtn(*tap == HouseAds::kSkins ? 0 : 1);
  }

  // The power-up keys do what their HUD buttons do, in a run that is going.
  if (!PanelOver() && !Resuming() && !EndPanelShown()) {
    if (Controls::WentDown(Controls::Flash)) FlashItem();
    if (Controls::WentDown(Controls::Magnet)) MagnetItem();
    if (Controls::WentDown(Controls::CheckPoint)) CheckPointItem();
  }
  // Escape is the phone's back key: it closes the top panel, else pauses and
  // resumes, but leaves the end-of-map panel to its own buttons (a shop over
  // it closes). An open settings or help panel goes first, so the run never
  // resumes hidden behind it.
  if (!Controls::WentDown(Controls::Pause)) return;
  if (SettingsPanel::BackKey()) return;
  if (shopPanel && shopPanel->activeInHierarchy())
    CloseShop();
  else if (EndPanelShown())
    return;
  else if (help && help->activeInHierarchy())
    CloseHelp();
  else if (gear && gear->showSetiing)
    gear->ShowSetting();
  else if (Paused())
    ResumeGame();
  else
    PauseGame();
}

void GameManager::OnAppPause(bool paused) {
  // Only a run in progress stops itself; coming back leaves it paused until
  // the player resumes.
  // An open settings panel already holds the run; closing it must not
  // restart time behind a pause panel.
  if (!paused || Paused() || EndPanelShown() || SettingsPanel::AnyOpen()) return;
  if (!RunState::start || RunState::isDie || RunState::finish) return;
  PauseGame();
}

void GameManager::PauseGame() {
  if (!pausePanel) return;
  pausePanel->SetActive(true);
  HoldRun();
}

// Back through the count when the run was going (ReleaseHold).
void GameManager::ResumeGame() {
  if (!pausePanel) return;
  pausePanel->SetActive(false);
  ReleaseHold();
}

void GameManager::Retry() {
  LeaveRun();
  RunState::currentPoint = 0;
  ResetRun();
  if (!pausePanel) return;
  pausePanel->SetActive(false);
  plat::Time::SetTimeScale(kNormalTimeScale);
  plat::Scenes::Load(plat::Scenes::ActiveIndex());
}

void GameManager::HelpGame() {
  HoldRun();
  if (!anim) return;
  anim->SetEnabled(true);
  anim->Play("helpenter");
  if (!help) return;
  help->SetActive(true);
}

void GameManager::CloseHelp() {
  if (anim) anim->Play("helpexit");
}

void GameManager::Next() {
  if (RunState::life == 0) {
    Respawn();
    return;
  }
  if (RunState::life < 1) return;

  if (RunChoice::map < RunChoice::kLastMap) {
    RunChoice::map += 1;
  } else if (RunChoice::map == RunChoice::kLastMap) {
    RunChoice::level += 1;
    RunChoice::map = 0;
  }
  plat::Log::Write("LEVEL " + std::to_string(RunChoice::level));
  plat::Log::Write("MAP " + std::to_string(RunChoice::map));
  LeaveRun();
  ResetRun();
  if (RunChoice::level < RunChoice::kLevels) {
    // The reloaded scene's set-up restarts game time.
    plat::Scenes::Load(plat::Scenes::ActiveIndex());
  } else {
    plat::Time::SetTimeScale(kNormalTimeScale);
    plat::Scenes::Load("Mainmenu");
  }
}

void GameManager::Shop() {
  if (shopPanel) {
    // Over the run, which waits under it: the pause panel comes back after.
    shopFromPause_ = Paused();
    Show(pausePanel, false);
    shopPanel->SetActive(true);
    HoldRun();
    return;
  }
  LeaveRun();
  RunChoice::shopFrom = 1;
  loadShopFromGamePlay = true;
  plat::Scenes::Load("Mainmenu");
}

void GameManager::CloseShop() {
  if (!shopPanel || !shopPanel->activeInHierarchy()) return;
  shopPanel->SetActive(false);
  if (shopFromPause_) Show(pausePanel, true);
  shopFromPause_ = false;
  // What was bought shows at once.
  ShowPowerUpCounts();
  if (auto* button = plat::FindFirst<RespawnButton>()) button->Refresh();
  if (UIManager* hud = UIManager::_uiManager; hud && hud->itemRespawn)
    hud->itemRespawn->SetText(std::to_string(Prefs::GetInt(SaveKeys::kItemRespawn)));
  ReleaseHold();
}

void GameManager::ShowPowerUpCounts() {
  UIManager* hud = UIManager::_uiManager;
  if (!hud) return;
  hud->SetItemCheckPoint(Prefs::GetInt(SaveKeys::kItemCheckPoint));
  hud->SetItemFlash(Prefs::GetInt(SaveKeys::kItemFlash));
  hud->SetItemMagnet(Prefs::GetInt(SaveKeys::kItemMagnet));
}

void GameManager::LeaveRun() {
  // Whatever time the next scene wants, no hold of this run keeps it stopped.
  held_ = false;
  resumeLeft_ = 0;
}

void GameManager::BackToMenu() {
  LeaveRun();
  ResetRun();
  RunState::currentPoint = 0;
  plat::Time::SetTimeScale(kNormalTimeScale);
  plat::Scenes::Load("Mainmenu");
}

// Each power-up's refusals, whole sentences so each language can word them its way.
struct GameManager::ItemWords {
  const char* none;
  const char* on;
  const char* runFirst;  // {0}: its seconds
};

namespace {
constexpr GameManager::ItemWords kFlashWords{plat::N_("No flashes \u2014 get some in the shop"), plat::N_("The flash is on already"),
                                plat::N_("Run first: the flash lasts {0} s")};
constexpr GameManager::ItemWords kMagnetWords{plat::N_("No magnets \u2014 get some in the shop"),
                                 plat::N_("The magnet is on already"), plat::N_("Run first: the magnet lasts {0} s")};
}  // namespace

bool GameManager::CanSpend(const char* key, bool inUse, const ItemWords& words) {
  if (Prefs::GetInt(key) < 1) return Refuse(words.none);
  if (inUse) return Refuse(words.on);
  // Spent standing still, its ten seconds would tick away before the run.
  if (!RunState::start || RunState::isDie || RunState::finish)
    return Refuse(plat::Message(words.runFirst).Number(int(kItemSeconds)));
  return true;
}

bool GameManager::Refuse(const plat::Message& message) {
  const std::string why = message.English();
  // Once per refusal: pressing on while it shows does not restart the toast.
  const float now = plat::Time::unscaledTime();
  if (why != refusal_ || now - refusalAt_ > kRefusalSeconds) {
    plat::Toast::Show(message, plat::Toast::kShort);
    refusalAt_ = now;
  }
  refusal_ = why;
  plat::Log::Write("Power-up refused: " + why);
  return false;
}

void GameManager::FlashItem() {
  if (!CanSpend(SaveKeys::kItemFlash, useFlash, kFlashWords) || !Prefs::TakeInt(SaveKeys::kItemFlash, 1)) return;
  useFlash = true;
  RunState::poweredUp = true;
  UIManager* hud = UIManager::_uiManager;
  if (!hud) return;
  hud->SetItemFlash(Prefs::GetInt(SaveKeys::kItemFlash));
  if (!flash) return;
  flash->SetActive(true);
  StartRoutine(TimeUSeItem());
}

void GameManager::MagnetItem() {
  if (!CanSpend(SaveKeys::kItemMagnet, useMagnet, kMagnetWords) || !Prefs::TakeInt(SaveKeys::kItemMagnet, 1))
    return;
  useMagnet = true;
  RunState::poweredUp = true;
  magnetSince_ = plat::Time::time();
  UIManager* hud = UIManager::_uiManager;
  if (!hud) return;
  hud->SetItemMagnet(Prefs::GetInt(SaveKeys::kItemMagnet));
  StartRoutine(TimeUSeItem());
}

void GameManager::ShowMagnetTimeLeft() {
  if (!magnetTimeLeft) return;
  plat::SceneObject* o = magnetTimeLeft->object();
  if (o->activeSelf() != useMagnet) o->SetActive(useMagnet);
  if (!useMagnet) return;
  const float left = std::max(0.0f, kItemSeconds - (plat::Time::time() - magnetSince_));
  magnetTimeLeft->SetText(std::to_string(int(std::ceil(left))));
}

plat::Routine GameManager::TimeUSeItem() {
  co_await plat::WaitSeconds{kItemSeconds};
  // A timer does not know who started it: the flash always goes first.
  if (useFlash) {
    useFlash = false;
    Show(flash, false);
  } else if (useMagnet) {
    useMagnet = false;
  }
}

void GameManager::PlacePlayer(plat::SceneObject* player, plat::Vec2 position) {
  player->SetPosition({position.x, position.y, 0});
  player->SetEuler({0, 0, 0});
}

void GameManager::CheckPointItem() {
  // A dying or dead bunny takes no skip: the continue (or the respawn) puts
  // it back where it belongs.
  if (RunState::Dying()) {
    Refuse(plat::N_("No check point skip while the bunny is down"));
    return;
  }
  // A skip that cannot happen says why and changes nothing: the run goes on
  // and the check points it passes still count.
  if (Prefs::GetInt(SaveKeys::kItemCheckPoint) < 1) {
    Refuse(plat::N_("No check point skips \u2014 get some in the shop"));
    return;
  }
  if (UIManager* hud = UIManager::_uiManager) {
    auto n = LevelData::CheckPointCount(hud->_dataMap, RunChoice::map);
    if (n && RunState::currentPoint >= *n) {
      Refuse(plat::N_("No check point left to skip to"));
      return;
    }
  }
  RunState::start = false;
  useCheckPoint = true;
  if (Prefs::GetInt(SaveKeys::kItemCheckPoint) < 1) return;
  UIManager* hud = UIManager::_uiManager;
  if (!hud) return;
  const int map = RunChoice::map;
  auto n = LevelData::CheckPointCount(hud->_dataMap, map);
  if (!n || RunState::currentPoint >= *n) return;
  const int k = ++RunState::currentPoint;
  plat::SceneObject* player = plat::FindWithTag(Tags::kPlayer);
  if (!player) return;
  auto pos = LevelData::CheckPointRealPos(hud->_dataMap, map, k);
  if (!pos) return;
  PlacePlayer(player, *pos);
  if (Prefs::TakeInt(SaveKeys::kItemCheckPoint, 1)) RunState::poweredUp = true;
  hud->SetItemCheckPoint(Prefs::GetInt(SaveKeys::kItemCheckPoint));
}

void GameManager::Respawn() {
  if (!Prefs::TakeInt(SaveKeys::kItemRespawn, 1)) {
    if (auto* button = plat::FindFirst<RespawnButton>()) button->Refused();
    return;
  }
  RunState::poweredUp = true;
  UIManager* hud = UIManager::_uiManager;
  if (!hud || !hud->itemRespawn) return;
  hud->itemRespawn->SetText(std::to_string(Prefs::GetInt(SaveKeys::kItemRespawn)));
  // The game-over banner stopped game time.
  plat::Time::SetTimeScale(kNormalTimeScale);
  ResetRun();
  if (!hud->finishGame) return;
  hud->finishGame->SetActive(false);
  // The game over is over: take back what it put on the panel, so a finish
  // after the respawn shows the win banner alone, with its score and records.
  if (hud->loseGame) hud->loseGame->SetActive(false);
  if (hud->score) hud->score->SetActive(true);
  if (hud->achivement) hud->achivement->SetActive(true);

  plat::SceneObject* player = plat::FindWithTag(Tags::kPlayer);
  if (!player) return;
  const int point = RunState::currentPoint;
  if (point == 0) {
    auto start = LevelData::StartRealPos(hud->_dataMap);
    if (!start) return;
    PlacePlayer(player, *start);
  } else {
    for (int i = 1; i <= hud->numberOfCheckPoint; ++i) {
      if (i != point) continue;
      auto pos = LevelData::CheckPointRealPos(hud->_dataMap, RunChoice::map, i);
      if (!pos) return;
      PlacePlayer(player, *pos);
    }
  }
  // Back in play: one life and a working death guard, so a hazard kills
  // again and the win panel's Next moves on instead of respawning.
  // By name: the manager does not include the character's class.
  if (player->GetByClassName("PlayerController")) player->CallOperation("Revive");
}

PLAT_REGISTER(GameManager);
