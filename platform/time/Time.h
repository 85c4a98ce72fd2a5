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

  // Engine side: the application advances the clock once per frame.
  static void Reset();
  static void Advance(float unscaledDelta);
};

}  // namespace plat
