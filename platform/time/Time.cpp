/*
 * Keeps one process-wide clock in which each Advance adds a frame to a scaled and an unscaled
 * time. The pace is only stored here and does not enter the sums.
 */
#include "platform/time/Time.h"

namespace plat {
namespace {
struct Clock {
  float scale = 1;
  float delta = 0;
  // Summed as double, since a float total would lose small frame deltas as it grows.
  double time = 0;
  float unscaledDelta = 0;
  double unscaledTime = 0;
  uint64_t frames = 0;
  float pace = 1;
};
Clock g_clock;
}  // namespace

float Time::timeScale() { return g_clock.scale; }
void Time::SetTimeScale(float s) { g_clock.scale = s < 0 ? 0 : s; }
float Time::deltaTime() { return g_clock.delta; }
float Time::time() { return float(g_clock.time); }
double Time::timePrecise() { return g_clock.time; }
float Time::unscaledDeltaTime() { return g_clock.unscaledDelta; }
float Time::unscaledTime() { return float(g_clock.unscaledTime); }
uint64_t Time::frameCount() { return g_clock.frames; }
float Time::pace() { return g_clock.pace; }
// Held to 0.25..1; a NaN fails both comparisons and becomes 0.25.
void Time::SetPace(float p) { g_clock.pace = p >= 0.25f && p <= 1 ? p : (p > 1 ? 1 : 0.25f); }
void Time::Reset() { g_clock = Clock{}; }

void Time::Advance(float unscaledDelta) {
  g_clock.unscaledDelta = unscaledDelta;
  g_clock.unscaledTime += unscaledDelta;
  // At scale 0 this is 0, so time stands still while unscaledTime and frames go on.
  g_clock.delta = unscaledDelta * g_clock.scale;
  g_clock.time += double(g_clock.delta);
  ++g_clock.frames;
}

}  // namespace plat
