/*
 * One shared state holds the current message with its start and end times in unscaled seconds. The
 * text, time left and opacity are worked out from those times on each call, so an expired toast
 * needs no clean-up.
 */
#include "platform/ui/Toast.h"

#include <algorithm>

#include "platform/time/Time.h"

namespace plat {
namespace {
struct State {
  Message text;
  double shownAt = 0;
  double expiresAt = -1;
};
State& S() {
  static State s;
  return s;
}
constexpr double kFade = 0.2;
}  // namespace

float Toast::DurationSeconds(int duration) { return duration == kLong ? 3.5f : 2.0f; }

void Toast::Show(const Message& text, int duration) {
  State& s = S();
  s.text = text;
  s.shownAt = Time::unscaledTime();
  s.expiresAt = s.shownAt + DurationSeconds(duration);
}

float Toast::remaining() {
  const double left = S().expiresAt - double(Time::unscaledTime());
  return left > 0 ? float(left) : 0.0f;
}

std::string Toast::current() { return remaining() > 0 ? S().text.English() : std::string(); }
std::string Toast::shown() { return remaining() > 0 ? S().text.Shown() : std::string(); }

float Toast::opacity() {
  const State& s = S();
  const double now = Time::unscaledTime();
  if (now >= s.expiresAt) return 0;
  // The nearer end wins: 0.1 s into a 2 s toast, in is 0.5 and out is 9.5, giving half opacity.
  const double in = (now - s.shownAt) / kFade, out = (s.expiresAt - now) / kFade;
  return float(std::clamp(std::min(in, out), 0.0, 1.0));
}

void Toast::Clear() { S() = State{}; }

}  // namespace plat
