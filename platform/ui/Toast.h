#pragma once
#include <string>

#include "platform/text/Message.h"

namespace plat {

// The platform's short message near the bottom of the screen. It lasts on
// unscaled time, so it also runs out while the game is paused.
class Toast {
 public:
  static constexpr int kShort = 0;  // 2 s
  static constexpr int kLong = 1;   // 3.5 s
  // Replaces any toast on screen. Codes other than kLong count as kShort.
  static void Show(const Message& text, int duration);
  // The text on screen, in English; empty when none.
  static std::string current();
  // The same in the player's language, as drawn.
  static std::string shown();
  // Seconds left for the current toast; 0 when none.
  static float remaining();
  static float DurationSeconds(int duration);

  // Engine side: removes the toast (new run).
  static void Clear();
  // 0 while none; rises to 1 after appearing and falls to 0 before expiring.
  static float opacity();
};

}  // namespace plat
