#pragma once
#include <cstdint>
#include <vector>

#include "game/play/RunTuning.h"
#include "platform/core/Math.h"

namespace plat {
class SceneObject;
}

// Steers a runner that moves right by itself: each frame it looks ahead
// through the physics (observing queries only), tries a few plans (sprint or
// not; no jump, or one jump after a delay) on a simple model of the run, and
// picks the one that stays alive and takes the most pickups.
//
// The model: the body is the box of the character's solid colliders; it
// moves right at the plan's speed, follows the floor under it while grounded,
// falls under gravity otherwise, is thrown up by springs and dies on
// colliders tagged "dead". The free space of each thin column of the level
// comes from ray casts down and up, cached: level geometry does not move.
// Pickups and hazards are looked up afresh every frame (taken ones vanish).
class RunPilot {
 public:
  struct Tuning {
    float runSpeed = RunTuning::kRunSpeed;
    float sprintSpeed = RunTuning::kSprintSpeed;
    float jumpSpeed = RunTuning::kKeyboardJump.velocity;
    float springSpeed = RunTuning::kSpringVelocity;
    float horizon = 1.25f;    // seconds looked ahead
  };

  // What the pilot sees of the character this frame.
  struct Body {
    plat::Vec2 position;      // the character's origin
    float verticalSpeed = 0;
    bool grounded = false;    // the game's own ground test
    float gravity = -40;      // world units / s², the body's scale included
    // The solid box around the origin (left and bottom negative).
    float left = -0.4f, right = 0.4f, bottom = -0.7f, top = 0.7f;
    // How far in from each side the flat of the bottom starts (a chamfered
    // box stands on less than its width: off an edge by more, it slides off).
    float corner = 0;
    // The ground-check point around the origin: a jump needs ground within
    // `reach` of it.
    plat::Vec2 groundCheck{0, -0.7f};
    float reach = RunTuning::kKeyboardJump.bridgeRadius;
  };

  struct Decision {
    bool sprint = true;
    bool jump = false;
    int score = 0;  // of the chosen plan
  };

  // For a runner that keeps one speed and sees only up to `seeUpTo` (world
  // x): whether running on without a jump fails, where, and for each press
  // 0..latest frames from now whether that jump gets past where the run
  // would fail (it lands, and anything it dies on later lies further on).
  struct Reach {
    bool fails = false;
    float failX = 0;
    std::vector<char> clears;
    std::vector<float> hazards;  // left edges of the hazards in sight
  };
  Reach JumpWindows(const Body& body, float speed, int latest, float seeUpTo);

  RunPilot() = default;
  explicit RunPilot(Tuning t) : tuning_(t) {}
  Decision Decide(const Body& body);
  // The solid box of a character around its origin, from its colliders
  // (triggers left out); false when it has none.
  static bool MeasureBody(plat::SceneObject* character, Body& body);
  // Forgets what it learnt of the level (another map).
  void Reset() {
    columns_.clear();
    columnScanned_.clear();
    scanned_ = false;
    planned_ = -1;
    plannedWhole_ = false;
  }

 private:
  struct Gap {
    float floor, ceiling;  // free space between; +-1e9 when open
    bool deadly;           // the floor is a hazard
  };
  struct Column {
    std::vector<Gap> gaps;  // lowest first
  };
  struct Box {
    float x0, y0, x1, y1;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  struct Item {
    enum Kind { Carrot, Cup, Spring, Hazard, Goal } kind;
    Box box;
  };
  struct Plan {
    float speed;
    int jumpFrame;  // -1: no jump
  };
  struct Outcome {
    int landed = -1;   // the first frame on the ground after the plan's jump
    float failX = 0;   // where a failing plan ended
    int taken = 0;     // the pickups' score up to there
  };
  // The model's state at the start of a frame of a plan.
  struct State {
    float x, y, vy;
    bool grounded;
    int score;
    uint64_t used;  // items taken (the first 64)
  };

  // What carries the body with its bottom at `bottom` at x: the floor, the
  // ceiling, and whether something solid stands within `rise` above the floor.
  struct Support {
    float floor = -1e9f, ceiling = 1e9f;
    bool deadly = false, blocked = false;
  };
  Support SupportAt(const Body& body, float x, float bottom, float rise);
  const Column& ColumnAt(float x);
  Column Scan(float x) const;
  const Gap* GapAt(float x, float y);
  void FindItems(const Body& body);
  // Runs the model from `s` at frame `from` to the horizon; the score of the
  // plan. With `trail`, the state at the start of every frame is kept.
  int Run(const Body& body, const Plan& plan, State s, int from, std::vector<State>* trail,
          Outcome* out = nullptr);
  void BeginScan(const Body& body);
  static bool OnGround(const Body& body);
  // The game lets the body jump there: ground near its ground-check point.
  bool CanJump(const Body& body, float x, float y);

  Tuning tuning_;
  // Columns by index from columnBase_; scanned on first use.
  std::vector<Column> columns_;
  std::vector<char> columnScanned_;
  int64_t columnBase_ = 0;
  std::vector<Item> items_;
  float scanTop_ = 0, scanBottom_ = 0;
  bool scanned_ = false;
  int solidMask_ = -1;
  int planned_ = -1;  // frames until the jump of the last choice; -1: none
  bool plannedWhole_ = false;  // that jump's stretch ended inside the look-ahead
};
