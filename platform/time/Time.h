#pragma once
#include <cstdint>

namespace plat {

// Game time. The global time scale multiplies every frame's unscaled time:
// 0 stops movement, physics, tweens, animations, routines and timed calls.
class Time {
 public:
  static float timeScale();
  static void SetTimeScale(float scale);  // negative values count as 0
  static float deltaTime();               // scaled time of this frame, seconds
  static float time();                    // scaled game time since start, seconds
  static double timePrecise();
  static float unscaledDeltaTime();
  static float unscaledTime();
  static uint64_t frameCount();
  // How fast a window's steps follow real time: 1 plays at full speed, 0.7
  // runs seven steps where ten were due (a slower game, each step still
  // 1/60 s of game time, so a run replays the same). Clamped to 0.25..1.
  // Headless runs step as fast as they can and are not affected.
  static float pace();
  static void SetPace(float pace);

  // Engine side: the application advances the clock once per frame.
  static void Reset();
  static void Advance(float unscaledDelta);
};

}  // namespace plat
