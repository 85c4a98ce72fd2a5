#pragma once
#include <optional>
#include <string>

#include "game/bot/HumanPilot.h"
#include "game/bot/RunPilot.h"
#include "game/services/Controls.h"
#include "platform/app/Driver.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"

class PlayerController;

// The autoplay bot (--autoplay LEVEL MAP): plays one map from the start of
// the application through the real scenes, with nothing but what a player
// has: clicks on the menu's buttons, then the D and A keys, or with touch
// controls two fingers on the HUD's sprint and jump buttons, as on a phone
// (the weaker on-screen jump, too). It ends the run
// on the finish, on a game over or after 18000 frames (five minutes), and
// prints one result line. In a replay only its reporter half runs.
//
// A stress run (--autoplay-stress) also does what a restless player does: in
// each of four attempts it pauses and resumes, uses the flash, the magnet and
// the check-point power-ups, and ends the first three with Retry from the
// pause panel, printing the live heap at each attempt's start.
class Autoplay : public plat::Driver {
 public:
  static constexpr int kFrameLimit = 5 * 60 * 60;
  // What the run is played with: the D and A keys, or fingers on the HUD.
  enum class Hands { Keys, Touch };
  // The fingers' pointer ids (the mouse is 0).
  static constexpr int kSprintFinger = 1, kJumpFinger = 2, kClickFinger = 3;

  // stress: pauses, power-ups and retries on top of the run. With a style, a
  // human's timing plays the run instead of the perfect pilot.
  Autoplay(int level, int map, bool stress = false, std::optional<HumanPilot::Style> human = std::nullopt,
           Hands hands = Hands::Keys)
      : level_(level), map_(map), stress_(stress), hands_(hands), pilot_(TuningFor(hands)), humanStyle_(human) {}

  // The run model of the jump that the controls give.
  static RunPilot::Tuning TuningFor(Hands hands);

  void Prepare(plat::App& app) override;
  void Drive(plat::App& app) override;
  void Observe(plat::App& app) override;
  int Finish(plat::App& app, int status) override;

  // "result: finished frames=N carrots=C/T cups=K lives=L" (or "game over").
  std::string ResultLine() const;
  bool finished() const { return finished_; }

 private:
  struct Tally {
    int carrots = 0, totalCarrots = 0, cups = 0, lives = 0;
  };

  void DriveMenu(plat::App& app);
  void DriveRun(plat::App& app);
  void DriveHuman(plat::App& app);
  bool Ready(plat::App& app);
  bool DriveChores(plat::App& app);
  bool Click(plat::App& app, const std::string& op);
  // The action's key, as the keyboard's bindings would send it.
  void Press(Controls::Action a, bool down);
  // The run's two controls, by key or by finger.
  void Sprint(plat::App& app, bool down);
  void Jump(plat::App& app);
  void LetGoOfJump();
  std::optional<plat::Vec2> HudButton(plat::App& app, const char* pressOperation);
  // Menu and pause-panel clicks: the mouse, or a finger.
  int clickPointer() const { return hands_ == Hands::Touch ? kClickFinger : 0; }
  Tally Count() const;

  int level_, map_;
  bool stress_;
  Hands hands_;
  // Stress runs: the attempt, its frames since the run began, frames paused
  // (-1 while not), and frames to let a retry's reload happen.
  int attempt_ = 0, runFrame_ = 0, pausedFrames_ = -1, settle_ = 0;
  bool escapeHeld_ = false;
  // Menu: the button aimed at, and how long it has stood still on screen.
  std::string aimOp_;
  plat::Vec2 aimPoint_;
  int steadyFrames_ = 0;
  int cooldown_ = 0;
  int clicks_ = 0;
  std::optional<plat::Vec2> release_;  // a press waiting for its release
  // Run.
  uint64_t sceneFrame_ = 0;  // when the gameplay scene was first seen
  bool inRun_ = false;
  bool sawDeath_ = false;  // the life lost has been told
  bool measured_ = false;
  bool dHeld_ = false, aHeld_ = false;  // sprint held; jump down this frame (key or finger)
  std::optional<plat::Vec2> sprintAt_;   // where the sprint finger went down
  plat::Vec2 jumpAt_;                    // and the jump finger
  RunPilot pilot_;
  std::optional<HumanPilot::Style> humanStyle_;
  std::optional<HumanPilot> human_;
  RunPilot::Body body_;
  // Reporter.
  bool ended_ = false, finished_ = false, gaveUp_ = false;
  // After a finish with the online boards on: steps waited for their word.
  static constexpr int kBoardsWaitSteps = 20000;
  bool waitBoards_ = false;
  int boardSteps_ = 0, settledSteps_ = 0;
  uint64_t frames_ = 0;  // steps since the map's scene first loaded (since the start until it has)
  std::optional<uint64_t> mapLoaded_;  // the step at whose end it loaded
  Tally tally_;
};
