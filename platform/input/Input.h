#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace plat {

// Key bindings are stored by these numbers: add new keys at the end only.
enum class Key : int {
  Unknown = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Escape, Space, Return, Backspace, Tab, Left, Right, Up, Down, F11,
  Shift,  // either shift key
  Count
};

// "D", "Escape", "Space", "Left", "0"... (case-insensitive); Unknown if none.
Key KeyFromName(const std::string& name);
std::string KeyName(Key k);

// One input happening: a key, a pointer (mouse or touch) in design pixels,
// the application losing (AppPause) or regaining (AppResume) the foreground,
// which reaches the game as a pause notification, or the window losing or
// regaining the keyboard focus (a focus notification). New types go last:
// recordings store the number.
struct InputEvent {
  enum class Type : uint8_t {
    KeyDown, KeyUp, PointerDown, PointerUp, PointerMove, AppPause, AppResume, FocusLost, FocusGained
  };
  Type type = Type::KeyDown;
  Key key = Key::Unknown;
  float x = 0, y = 0;  // pointer position, screen pixels from the top left
  int pointerId = 0;   // 0 mouse, >0 touch fingers
};

// The one input layer. Every source (window events, touch, scenario
// scripts, a recorded run) queues events; the application samples them once
// per fixed step, so a run replays exactly from its per-step event lists.
class Input {
 public:
  static void Queue(const InputEvent& e);
  static void QueueKey(Key k, bool down);
  static void QueuePointer(InputEvent::Type t, float x, float y, int id = 0);

  // Once per fixed step, before any behaviour runs: applies the queued events.
  static void Sample();
  static void Reset();
  // Drops what is queued and not yet sampled (a replay ignores live input).
  static void DiscardQueued();

  static bool KeyWentDown(Key k);  // this frame
  static bool KeyHeld(Key k);
  static bool KeyWentUp(Key k);    // this frame

  static bool PointerWentDown();
  static bool PointerHeld();
  static bool PointerWentUp();
  static Vec2 PointerPosition();   // screen pixels

  // The events applied this frame, in order (pointer hit tests, recording).
  static const std::vector<InputEvent>& FrameEvents();

  // A full-screen overlay (an ad) took this frame's pointer events: the UI
  // and colliders underneath must not react to them.
  static void ConsumePointer();
  static bool PointerConsumed();
  // The overlay used this frame's press of the key: it no longer counts as
  // having gone down (it stays held until released).
  static void ConsumeKey(Key k);
};

}  // namespace plat
