#include "game/play/GameManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/data/LevelData.h"
#include "game/data/RunChoice.h"
#include "game/data/RunState.h"
#include "game/data/SaveKeys.h"
#include "game/data/Tags.h"
#include "game/play/KillPlane.h"
#include "game/services/AudioManager.h"
#include "game/ui/RespawnButton.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/UIManager.h"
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
      .Static("loadShopFromGamePlay", &GameManager::loadShopFromGamePlay)
      .Field("map", &GameManager::map)
      .Op("PauseGame", &GameManager::PauseGame)
      .Op("ResumeGame", &GameManager::ResumeGame)
      .Op("Retry", &GameManager::Retry)
      .Op("HelpGame", &GameManager::HelpGame)
      .Op("CloseHelp", &GameManager::CloseHelp)
      .Op("Next", &GameManager::Next)
      .Op("Shop", &GameManager::Shop)
      .Op("BackToMenu", &GameManager::BackToMenu)
      .Op("FlashItem", &GameManager::FlashItem)
      .Op("MagnetItem", &GameManager::MagnetItem)
      .Op("CheckPointItem", &GameManager::CheckPointItem);
}

void GameManager::OnCreate() {
  // Each scene is a new attempt; the cups are counted afresh.
  RunState::cups = 0;
  if (plat::App* app = plat::App::Current()) {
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

  UIManager* hud = UIManager::_uiManager;
  itemCheckPoint = Prefs::GetInt(SaveKeys::kItemCheckPoint);
  if (!hud) return;
  hud->SetItemCheckPoint(itemCheckPoint);
  itemFlash = Prefs::GetInt(SaveKeys::kItemFlash);
  hud->SetItemFlash(itemFlash);
  itemMagnet = Prefs::GetInt(SaveKeys::kItemMagnet);
  hud->SetItemMagnet(itemMagnet);

  ResetRun();
  RunState::currentPoint = 0;

  // The end-of-map panel that reloaded this scene left game time stopped.
  plat::Time::SetTimeScale(kNormalTimeScale);
}

void GameManager::OnDestroy() {
  mapMissing = false;
  if (plat::App* app = plat::App::Current()) {
    app->RemovePauseListener(pauseListener_);
    app->RemoveFocusListener(focusListener_);
  }
  // Nobody may reach a manager that is gone; the next set-up registers anew.
  if (_gameManager == this) _gameManager = nullptr;
}

bool GameManager::Paused() const { return pausePanel && pausePanel->activeInHierarchy(); }

bool GameManager::EndPanelShown() const {
  UIManager* hud = UIManager::_uiManager;
  return hud && hud->finishGame && hud->finishGame->activeInHierarchy();
}

void GameManager::OnFrame() {
  // The power-up keys do what their HUD buttons do, in a run that is not paused.
  if (!Paused() && !EndPanelShown()) {
    if (plat::Input::KeyWentDown(plat::Key::Num1)) FlashItem();
    if (plat::Input::KeyWentDown(plat::Key::Num2)) MagnetItem();
    if (plat::Input::KeyWentDown(plat::Key::Num3)) CheckPointItem();
  }
  // Escape is the phone's back key: it pauses and resumes, but leaves the
  // end-of-map panel to its own buttons. An open settings or help panel goes
  // first, so the run never resumes hidden behind it.
  if (!plat::Input::KeyWentDown(plat::Key::Escape) || EndPanelShown()) return;
  if (SettingsPanel::BackKey()) return;
  if (help && help->activeInHierarchy())
    CloseHelp();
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
  plat::Time::SetTimeScale(kPausedTimeScale);
}

void GameManager::ResumeGame() {
  if (!pausePanel) return;
  pausePanel->SetActive(false);
  plat::Time::SetTimeScale(kNormalTimeScale);
}

void GameManager::Retry() {
  RunState::currentPoint = 0;
  ResetRun();
  if (!pausePanel) return;
  pausePanel->SetActive(false);
  plat::Time::SetTimeScale(kNormalTimeScale);
  plat::Scenes::Load(plat::Scenes::ActiveIndex());
}

void GameManager::HelpGame() {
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
  RunChoice::shopFrom = 1;
  loadShopFromGamePlay = true;
  plat::Scenes::Load("Mainmenu");
}

void GameManager::BackToMenu() {
  ResetRun();
  RunState::currentPoint = 0;
  plat::Time::SetTimeScale(kNormalTimeScale);
  plat::Scenes::Load("Mainmenu");
}

void GameManager::FlashItem() {
  if (useFlash || !Prefs::TakeInt(SaveKeys::kItemFlash, 1)) return;
  useFlash = true;
  UIManager* hud = UIManager::_uiManager;
  if (!hud) return;
  hud->SetItemFlash(Prefs::GetInt(SaveKeys::kItemFlash));
  if (!flash) return;
  flash->SetActive(true);
  StartRoutine(TimeUSeItem());
}

void GameManager::MagnetItem() {
  if (useMagnet || !Prefs::TakeInt(SaveKeys::kItemMagnet, 1)) return;
  useMagnet = true;
  UIManager* hud = UIManager::_uiManager;
  if (!hud) return;
  hud->SetItemMagnet(Prefs::GetInt(SaveKeys::kItemMagnet));
  StartRoutine(TimeUSeItem());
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
  Prefs::TakeInt(SaveKeys::kItemCheckPoint, 1);
  hud->SetItemCheckPoint(Prefs::GetInt(SaveKeys::kItemCheckPoint));
}

void GameManager::Respawn() {
  if (!Prefs::TakeInt(SaveKeys::kItemRespawn, 1)) {
    if (auto* button = plat::FindFirst<RespawnButton>()) button->Refused();
    return;
  }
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
