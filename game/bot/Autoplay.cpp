#include "game/bot/Autoplay.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "game/data/SaveKeys.h"
#include "game/data/Tags.h"
#include "game/play/GameManager.h"
#include "game/play/PlayerController.h"
#include "game/play/RunTuning.h"
#include "game/services/Boards.h"
#include "game/services/Controls.h"
#include "game/ui/UIManager.h"
#include "platform/anim/Animator.h"
#include "platform/app/App.h"
#include "platform/core/Memory.h"
#include "platform/json/Json.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIHoldButton.h"
#include "platform/ui/UIText.h"

namespace {

constexpr int kSteadyFrames = 6;      // a button must stand still this long before it is clicked
constexpr int kClickCooldown = 12;    // frames to let a click take effect
constexpr int kMaxClicks = 12;        // more than this and the menu is not getting anywhere
constexpr int kReadyTimeout = 8 * 60; // the start animation never said it ended

// Stress runs: when in an attempt's run the chores happen.
constexpr int kAttempts = 4;
constexpr int kPauseAt = 90, kPauseFrames = 20, kRetryAt = 330, kRetrySettle = 30;
constexpr std::pair<int, Controls::Action> kPowerUps[] = {
    {120, Controls::Flash}, {200, Controls::Magnet}, {280, Controls::CheckPoint}};

// The visible, usable button bound to `op` (with `arg`, when it takes one).
plat::UIButton* FindButton(plat::World& w, const std::string& op, int arg) {
  // The first match wins. The visitor cannot stop the walk, so it skips the remaining buttons once
  // one is found.
  plat::UIButton* found = nullptr;
  w.ForEach<plat::UIButton>([&](plat::UIButton& b) {
    if (found || !b.interactable || b.operation != op || !b.isActiveAndEnabled()) return;
    if (b.hasArgument && b.argument != arg) return;
    found = &b;
  });
  return found;
}

PlayerController* FindCharacter(plat::World& w) {
  plat::SceneObject* o = w.FindWithTag(Tags::kPlayer);
  return o ? o->Get<PlayerController>() : nullptr;
}

}  // namespace

void Autoplay::Prepare(plat::App& app) {
  // A locked map is opened the way progress would open it.
  std::string level = SaveKeys::LevelKey(level_), map = SaveKeys::MapKey(SaveKeys::kMap, level_, map_);
  // Written only when the value differs, so a map that is already open causes no write.
  if (app.prefs().Read(level) != 1) app.prefs().Write(level, 1);
  if (app.prefs().Read(map) != 1) app.prefs().Write(map, 1);
  // Counts are topped up to 50 so that no attempt runs out; a larger count is left alone.
  if (stress_)
    for (const char* item : SaveKeys::kPowerUps)
      if (app.prefs().Read(item) < 50) app.prefs().Write(item, 50);
}

void Autoplay::Press(Controls::Action a, bool down) { plat::Input::QueueKey(Controls::StreamKey(a), down); }

RunPilot::Tuning Autoplay::TuningFor(Hands hands) {
  RunPilot::Tuning t;
  if (hands == Hands::Touch) t.jumpSpeed = RunTuning::kJump.velocity;
  return t;
}

// The middle of the HUD's hold button that calls `pressOperation`, on screen.
std::optional<plat::Vec2> Autoplay::HudButton(plat::App& app, const char* pressOperation) {
  plat::UIHoldButton* found = nullptr;
  app.world().ForEach<plat::UIHoldButton>([&](plat::UIHoldButton& b) {
    if (!found && b.interactable && b.pressOperation == pressOperation && b.isActiveAndEnabled()) found = &b;
  });
  return found ? app.ScreenPointOf(found->object()) : std::nullopt;
}

void Autoplay::Sprint(plat::App& app, bool down) {
  dHeld_ = down;
  if (hands_ == Hands::Keys) {
    Press(Controls::Sprint, down);
    return;
  }
  // The finger comes up where it went down; the button lets go wherever that is.
  if (down) sprintAt_ = HudButton(app, Controls::Operation(Controls::Sprint));
  if (!sprintAt_) {
    std::cerr << "autoplay: no sprint button on screen\n";
    gaveUp_ = true;
    return;
  }
  plat::Input::QueuePointer(down ? plat::InputEvent::Type::PointerDown : plat::InputEvent::Type::PointerUp,
                            sprintAt_->x, sprintAt_->y, kSprintFinger);
}

// A tap: down now, up in the next frame (LetGoOfJump).
void Autoplay::Jump(plat::App& app) {
  if (hands_ == Hands::Keys) {
    Press(Controls::Jump, true);
  } else if (auto at = HudButton(app, Controls::Operation(Controls::Jump))) {
    plat::Input::QueuePointer(plat::InputEvent::Type::PointerDown, at->x, at->y, kJumpFinger);
    jumpAt_ = *at;
  } else {
    std::cerr << "autoplay: no jump button on screen\n";
    gaveUp_ = true;
    return;
  }
  aHeld_ = true;
}

void Autoplay::LetGoOfJump() {
  if (!aHeld_) return;
  aHeld_ = false;
  if (hands_ == Hands::Keys) Press(Controls::Jump, false);
  else plat::Input::QueuePointer(plat::InputEvent::Type::PointerUp, jumpAt_.x, jumpAt_.y, kJumpFinger);
}

void Autoplay::Drive(plat::App& app) {
  if (ended_) return;
  if (release_) {
    plat::Input::QueuePointer(plat::InputEvent::Type::PointerUp, release_->x, release_->y, clickPointer());
    release_.reset();
    return;
  }
  if (app.world().activeSceneName() == "Gameplay") DriveRun(app);
  else DriveMenu(app);
}

void Autoplay::DriveMenu(plat::App& app) {
  if (cooldown_ > 0) {
    --cooldown_;
    return;
  }
  // The deepest step on the way to the map that is on screen now.
  plat::World& w = app.world();
  std::string op;
  plat::UIButton* button = nullptr;
  for (auto [name, arg] : {std::pair<const char*, int>{"MapSelect", map_}, {"LevelSelect", level_}, {"StartGame", 0}}) {
    if ((button = FindButton(w, name, arg))) {
      op = name;
      break;
    }
  }
  if (!button) return;
  auto point = app.ScreenPointOf(button->object());
  if (!point) return;
  // Panels bounce and slide in: wait until the button stands still.
  if (op == aimOp_ && std::fabs(point->x - aimPoint_.x) < 0.5f && std::fabs(point->y - aimPoint_.y) < 0.5f) {
    ++steadyFrames_;
  } else {
    aimOp_ = op;
    aimPoint_ = *point;
    steadyFrames_ = 0;
  }
  if (steadyFrames_ < kSteadyFrames) return;
  if (++clicks_ > kMaxClicks) {
    std::cerr << "autoplay: the menu did not lead to level " << level_ << " map " << map_ << "\n";
    gaveUp_ = true;
    return;
  }
  plat::Input::QueuePointer(plat::InputEvent::Type::PointerDown, point->x, point->y, clickPointer());
  release_ = *point;
  steadyFrames_ = 0;
  cooldown_ = kClickCooldown;
}

bool Autoplay::Ready(plat::App& app) {
  if (!inRun_) {
    inRun_ = true;
    sceneFrame_ = plat::Time::frameCount();
    pilot_.Reset();
    if (humanStyle_) human_.emplace(*humanStyle_, app.seed(), TuningFor(hands_));
    measured_ = false;
    if (stress_) {
      ++attempt_;
      runFrame_ = 0;
      std::cout << "autoplay: attempt " << attempt_ << " live heap " << plat::LiveHeapBytes() << std::endl;
    }
  }
  // The run starts when the start animation has ended, as a player waits for it.
  GameManager* gm = GameManager::_gameManager;
  bool animDone = gm && (!gm->anim || !gm->anim->enabled());
  return animDone || plat::Time::frameCount() - sceneFrame_ > uint64_t(kReadyTimeout);
}

bool Autoplay::Click(plat::App& app, const std::string& op) {
  plat::UIButton* button = FindButton(app.world(), op, 0);
  auto point = button ? app.ScreenPointOf(button->object()) : std::nullopt;
  if (!point) return false;
  plat::Input::QueuePointer(plat::InputEvent::Type::PointerDown, point->x, point->y, clickPointer());
  release_ = *point;
  return true;
}

// True when the chores took this frame.
bool Autoplay::DriveChores(plat::App& app) {
  if (escapeHeld_) {
    Press(Controls::Pause, false);
    escapeHeld_ = false;
  }
  // After a resume the run comes back through a count: wait it out, as a
  // player does.
  if (GameManager* gm = GameManager::_gameManager; gm && gm->Resuming()) return true;
  if (pausedFrames_ >= 0) {
    if (++pausedFrames_ < kPauseFrames) return true;
    pausedFrames_ = -1;
    if (plat::Time::timeScale() != 0) std::cerr << "autoplay: Escape did not pause the run\n";
    // A sprint held into a retry or a skip would start the new run before the
    // pilot looks at it: let go first, as a player lifts the thumb to tap.
    if (runFrame_ >= kRetryAt && dHeld_) Sprint(app, false);
    if (runFrame_ >= kRetryAt && Click(app, "Retry")) {
      settle_ = kRetrySettle;
      inRun_ = false;
      return true;
    }
    Press(Controls::Pause, true);  // resume
    escapeHeld_ = true;
    return true;
  }
  ++runFrame_;
  if (runFrame_ == kPauseAt || (runFrame_ == kRetryAt && attempt_ < kAttempts)) {
    Press(Controls::Pause, true);
    escapeHeld_ = true;
    pausedFrames_ = 0;
    return true;
  }
  for (auto [at, op] : kPowerUps) {
    if (runFrame_ != at) continue;
    if (op == Controls::CheckPoint && dHeld_) Sprint(app, false);
    return Click(app, Controls::Operation(op));
  }
  return false;
}

void Autoplay::DriveRun(plat::App& app) {
  if (settle_ > 0) {
    --settle_;
    return;
  }
  if (!Ready(app)) return;
  PlayerController* pc = FindCharacter(app.world());
  if (!pc) return;
  plat::SceneObject* o = pc->object();
  // A tap lasts one frame.
  LetGoOfJump();
  if (PlayerController::finish || PlayerController::isDie) {
    if (dHeld_) Sprint(app, false);
    if (human_) human_->NewLife();
    return;
  }
  if (stress_ && DriveChores(app)) return;
  if (!measured_) {
    measured_ = RunPilot::MeasureBody(o, body_);
    if (pc->checkGroundPos) {
      plat::Vec3 g = pc->checkGroundPos->position(), p = o->position();
      body_.groundCheck = {g.x - p.x, g.y - p.y};
    }
  }
  if (!PlayerController::start) {
    // A fresh press of sprint starts (or, after a lost life, restarts) the run.
    Sprint(app, !dHeld_);
    return;
  }
  plat::Vec3 p = o->position();
  body_.position = {p.x, p.y};
  // Either jump also works near a bridge, which the game's ground test leaves out.
  body_.reach = (hands_ == Hands::Touch ? RunTuning::kJump : RunTuning::kKeyboardJump).bridgeRadius;
  body_.grounded = pc->isGround;
  if (!body_.grounded && pc->checkGroundPos) {
    plat::Vec3 g = pc->checkGroundPos->position();
    body_.grounded = !plat::Physics::ObserveCircle({g.x, g.y}, body_.reach, plat::Physics::LayerMask(Layers::kBridge)).empty();
  }
  float gravityScale = 1;
  body_.verticalSpeed = 0;
  if (auto* rb = o->Get<plat::RigidBody>()) {
    body_.verticalSpeed = rb->velocity().y;
    gravityScale = rb->gravityScale;
  }
  body_.gravity = plat::Physics::gravity().y * gravityScale;
  if (human_) {
    DriveHuman(app);
    return;
  }
  RunPilot::Decision d = pilot_.Decide(body_);
  if (d.sprint != dHeld_) Sprint(app, d.sprint);
  if (d.jump && body_.grounded) Jump(app);
}

void Autoplay::DriveHuman(plat::App& app) {
  if (human_->sprint() != dHeld_) Sprint(app, human_->sprint());
  // What is on screen: up to the main camera's right edge.
  float viewRight = body_.position.x + 9;
  if (plat::Camera* cam = plat::Camera::Main()) {
    plat::Rect v = cam->ViewRect();
    viewRight = v.x + v.w;
  }
  // A player presses whether or not the game takes it.
  if (human_->Decide(body_, viewRight, plat::Time::frameCount())) Jump(app);
}

Autoplay::Tally Autoplay::Count() const {
  Tally t;
  PlayerController* pc = plat::World::Current() ? FindCharacter(*plat::World::Current()) : nullptr;
  if (pc) {
    t.totalCarrots = pc->totalCarrotOfCurrentMap;
    // The count is looked up by its reflected name, so this string must match the registered
    // spelling exactly. If it does not, the number is read from the HUD's text; text that is not a
    // number counts as 0.
    const plat::FieldInfo* f = pc->classInfo() ? pc->classInfo()->FindField("colletectedCarrot") : nullptr;
    if (f) {
      t.carrots = plat::ParseInt32(f->get(pc)).value_or(0);
    } else if (UIManager::_uiManager && UIManager::_uiManager->achivedCarrot) {
      // The HUD's counter shows the same number.
      t.carrots = plat::ParseInt32(UIManager::_uiManager->achivedCarrot->text).value_or(0);
    }
  }
  if (GameManager::_gameManager) t.cups = GameManager::_gameManager->cup;
  t.lives = PlayerController::life;
  return t;
}

void Autoplay::Observe(plat::App& app) {
  if (waitBoards_) {
    // The panel stays up until the boards have said what became of the run;
    // the worker needs real time for that, so each step yields a little.
    // A step more once they have, so the panel shows it too.
    if ((Boards::Settled() && ++settledSteps_ > 1) || ++boardSteps_ > kBoardsWaitSteps) app.RequestQuit();
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  if (ended_) return;
  const uint64_t step = plat::Time::frameCount();
  bool inGameplay = app.world().activeSceneName() == "Gameplay" && FindCharacter(app.world());
  // Counted from the map's load, so the line says how the run went, whatever
  // the menu's pace before it.
  if (inGameplay && !mapLoaded_) mapLoaded_ = step;
  frames_ = step - mapLoaded_.value_or(0);
  bool end = gaveUp_ || step >= uint64_t(kFrameLimit);
  if (inGameplay) {
    tally_ = Count();
    // Where a life went, for whoever tunes the maps (replays say it too).
    if (PlayerController::isDie && !sawDeath_) {
      PlayerController* pc = FindCharacter(app.world());
      std::cerr << "autoplay: a life lost at map x " << pc->object()->position().x + 7 << " frame " << step << "\n";
    }
    sawDeath_ = PlayerController::isDie;
    if (PlayerController::finish) {
      finished_ = true;
      end = true;
    } else if (PlayerController::isDie && !PlayerController::start && PlayerController::life <= 0) {
      end = true;  // game over
    }
  }
  if (end) {
    ended_ = true;
    // With the online boards on, a finish waits for their word on it.
    if (finished_ && Boards::Enabled() && !app.replaying()) {
      waitBoards_ = true;
      return;
    }
    app.RequestQuit();
  }
}

// Every end without a finish reads "game over", including a menu given up on and the frame limit.
std::string Autoplay::ResultLine() const {
  return std::string("result: ") + (finished_ ? "finished" : "game over") + " frames=" + std::to_string(frames_) +
         " carrots=" + std::to_string(tally_.carrots) + "/" + std::to_string(tally_.totalCarrots) +
         " cups=" + std::to_string(tally_.cups) + " lives=" + std::to_string(tally_.lives);
}

int Autoplay::Finish(plat::App& app, int status) {
  std::cout << ResultLine() << std::endl;
  if (waitBoards_) std::cout << "boards: " << (Boards::PanelText().empty() ? "-" : Boards::PanelText().English()) << std::endl;
  if (status != 0) return status;
  return finished_ ? 0 : 1;
}

namespace {

std::unique_ptr<plat::Driver> MakeAutoplay(const std::vector<std::string>& args, std::string& error, bool stress) {
  auto level = args.size() >= 2 ? plat::ParseInt32(args[0]) : std::nullopt;
  auto map = args.size() >= 2 ? plat::ParseInt32(args[1]) : std::nullopt;
  if (!level || !map || *level < 0 || *level > 2 || *map < 0 || *map > 9) {
    error = "needs a level 0..2 and a map 0..9";
    return nullptr;
  }
  // The options after them: --pilot perfect|human, --timing-ms MS, --sprint, --controls keys|touch.
  bool human = false, styled = false;
  Autoplay::Hands hands = Autoplay::Hands::Keys;
  HumanPilot::Style style;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--pilot" && hasValue && (args[i + 1] == "human" || args[i + 1] == "perfect")) {
      human = args[++i] == "human";
    } else if (a == "--timing-ms" && hasValue) {
      auto ms = plat::ParseFloat(args[++i]);
      if (!ms || !std::isfinite(*ms) || *ms < 0 || *ms > 1000) {
        error = "--timing-ms needs a number of milliseconds, 0..1000";
        return nullptr;
      }
      style.timingMs = *ms;
      styled = true;
    } else if (a == "--sprint") {
      style.sprint = true;
      styled = true;
    } else if (a == "--controls") {
      if (!hasValue || (args[i + 1] != "keys" && args[i + 1] != "touch")) {
        error = "--controls needs keys or touch";
        return nullptr;
      }
      hands = args[++i] == "touch" ? Autoplay::Hands::Touch : Autoplay::Hands::Keys;
    } else {
      error = "--pilot needs perfect or human";
      return nullptr;
    }
  }
  if (styled && !human) {
    error = "--timing-ms and --sprint go with --pilot human";
    return nullptr;
  }
  return std::make_unique<Autoplay>(*level, *map, stress, human ? std::optional<HumanPilot::Style>(style) : std::nullopt,
                                    hands);
}

const bool registered [[maybe_unused]] = plat::RegisterDriver(
    {"--autoplay",
     {"LEVEL", "MAP"},
     "a bot plays map MAP (0..9) of level LEVEL (0..2) from the menu, by clicks\n"
     "                       and the D and A keys, and prints \"result: finished|game over frames=N\n"
     "                       carrots=C/T cups=K lives=L\"; exit 0 on a finish, 1 otherwise. The map is\n"
     "                       unlocked first (\"level\"+L and \"map\"+L+M set to 1) in the run's store,\n"
     "                       a throwaway one unless --prefs. --record FILE keeps its input for --replay.\n"
     "                       --pilot human [--timing-ms MS] [--sprint]: a player's timing instead of\n"
     "                       a perfect one: sees only the screen, reacts in 200 ms, presses off the\n"
     "                       middle of each jump's window by a seeded Gaussian error (MS, default 50),\n"
     "                       walks unless --sprint. --controls touch: fingers on the HUD's sprint and\n"
     "                       jump buttons (the on-screen jump) instead of the keys",
     [](const std::vector<std::string>& args, std::string& error) { return MakeAutoplay(args, error, false); },
     {{"--pilot", 1}, {"--timing-ms", 1}, {"--sprint", 0}, {"--controls", 1}},
     {}});
const bool registeredStress [[maybe_unused]] = plat::RegisterDriver(
    {"--autoplay-stress",
     {"LEVEL", "MAP"},
     "as --autoplay (the perfect pilot), and in each of four attempts pauses and resumes and uses the\n"
     "                       flash, magnet and check-point power-ups (50 of each are put in the store);\n"
     "                       the first three end in Retry from the pause panel. Prints \"autoplay: attempt\n"
     "                       K live heap B\" as each attempt starts",
     [](const std::vector<std::string>& args, std::string& error) { return MakeAutoplay(args, error, true); },
     {},
     {}});

}  // namespace
