#pragma once
#include <string>
#include <vector>

#include "game/data/RunChoice.h"
#include "game/data/RunState.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Routine.h"
#include "platform/text/Message.h"

namespace plat {
class SceneObject;
class Animator;
class Sprite;
class UIText;
}  // namespace plat
class GameSetting;

// The gameplay scene's controller: sets up the attempt at the selected map,
// serves the pause, help, retry, next, shop and menu buttons, holds the
// per-attempt values the other gameplay classes share and runs the power-ups
// and the respawn.
//
// Every panel over a run holds it (the pause panel, the gear's drop-down,
// settings, help, the shop): game time stops while one is up, and once the
// last one closes a run in progress comes back through a short count on
// unscaled time, so the run clock never counts it.
class GameManager : public plat::Behaviour {
 public:
  struct ItemWords;  // a power-up's refusals
  static GameManager* _gameManager;
  plat::SceneObject* pausePanel = nullptr;
  plat::SceneObject* help = nullptr;
  plat::Animator* anim = nullptr;
  int itemCheckPoint = 0;
  int itemFlash = 0;
  int itemMagnet = 0;
  plat::SceneObject* flash = nullptr;
  bool useFlash = false;
  bool useMagnet = false;
  bool useCheckPoint = false;
  static inline int& cup = RunState::cups;  // cups counted in this attempt
  float scrollBGSpeed = 0;
  plat::Sprite* springs = nullptr;
  // The count shown while a held run comes back ("3", "2", "1").
  plat::UIText* resumeCount = nullptr;
  // The shop opened over the run (from the pause or the game-over panel);
  // none: the shop button leaves for the main menu's.
  plat::SceneObject* shopPanel = nullptr;
  // The HUD's gear and its drop-down.
  GameSetting* gear = nullptr;
  // "Assist" badges (the HUD's, the result panel's): shown while the
  // attempt is an assisted one.
  std::vector<plat::SceneObject*> assistBadges;
  // The magnet's seconds left, over its button while it is on.
  plat::UIText* magnetTimeLeft = nullptr;
  // Seconds each number of the resume count stands.
  static constexpr float kResumeStepSeconds = 0.5f;
  static constexpr int kResumeSteps = 3;
  // Set when the player leaves a map through the shop button.
  static inline bool& loadShopFromGamePlay = RunChoice::shopFromGameplay;
  // The selected map's content could not be made (missing or broken file).
  static bool mapMissing;
  // Below this height the character has fallen past all of the map's ground.
  float KillPlaneY() const { return killPlaneY; }

  static void Reflect(plat::ClassBuilder<GameManager>& c);

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  void PauseGame();
  void ResumeGame();
  void Retry();
  void HelpGame();
  void CloseHelp();
  void Next();
  void Shop();
  void CloseShop();
  void BackToMenu();
  void FlashItem();
  void MagnetItem();
  void CheckPointItem();

  // Some panel stands over the run.
  bool PanelOver() const;
  // Counting down back into a held run.
  bool Resuming() const { return resumeLeft_ > 0; }
  // The start count ("Ready?", "Go!") is still on: nothing sets the run off yet.
  bool StartCounting() const;
  // A panel opened: stop game time now (a button's press comes before this
  // step's physics), unless the end-of-map panel keeps its own.
  void HoldRun();

 private:
  plat::Routine TimeUSeItem();
  void Respawn();
  // Puts the character straight at a level-data position, z 0.
  static void PlacePlayer(plat::SceneObject* player, plat::Vec2 position);
  // Escape, losing the focus and going out of sight pause a run.
  void OnAppPause(bool paused);
  bool Paused() const;
  bool EndPanelShown() const;

  plat::SceneObject* map = nullptr;
  // Below this height the character has fallen past all of the map's ground
  // and dies as on a hazard (lowest collider minus a margin; no map: none).
  float killPlaneY = -1e30f;
  // Drives the hold: releases it once no panel is left, runs the count.
  void ReleaseHold();
  void TickResume(float dt);
  void ShowPowerUpCounts();
  void LeaveRun();
  // A power-up may be spent: one owned, not on already, the bunny running.
  // Otherwise false, and the player is told why.
  bool CanSpend(const char* key, bool inUse, const ItemWords& words);
  bool Refuse(const plat::Message& why);
  void ShowMagnetTimeLeft();

  static constexpr float kRefusalSeconds = 2;
  std::string refusal_;
  float refusalAt_ = -1e9f;
  float magnetSince_ = 0;

  // Applies the game speed and marks the attempt assisted once any assist is on.
  void NoteAssists();
  int badgesShown_ = -1;  // -1: not set yet
  bool held_ = false;
  float resumeLeft_ = 0;
  // The shop was opened from the pause panel, which comes back with it.
  bool shopFromPause_ = false;
  int pauseListener_ = 0;
  int focusListener_ = 0;
};
