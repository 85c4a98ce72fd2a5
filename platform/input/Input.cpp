/*
 * Collects events in a queue and turns them, once per Sample, into the state the game asks for:
 * what is held, and what went down or up in this step. Everything lives in one static State. The
 * edge queries and FrameEvents describe the last Sample until the next one replaces them, so
 * events queued in between show up only then.
 */
#include "platform/input/Input.h"

#include "platform/core/Words.h"
#include "platform/input/KeyMap.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace plat {
namespace {
constexpr size_t kKeys = size_t(Key::Count);
struct State {
  std::vector<InputEvent> queued;
  std::vector<InputEvent> frame;
  std::array<bool, kKeys> held{}, down{}, up{};
  bool pointerHeld = false, pointerDown = false, pointerUp = false, consumed = false;
  Vec2 pointer;
};
State& S() {
  static State s;
  return s;
}

// Indexed by Key, so the order must follow the enum; the assert below checks only the count.
const char* kNames[] = {"Unknown", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
                        "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7",
                        "8", "9",
                        // Worded key caps: a player reads them, in the player's language.
                        N_("Escape"), N_("Space"), N_("Return"), N_("Backspace"), N_("Tab"), N_("Left"), N_("Right"),
                        N_("Up"), N_("Down"), "F11", N_("Shift")};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kKeys);

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

Key KeyFromName(const std::string& name) {
  std::string n = Lower(name);
  // Starts at 1 because 0 is Unknown, which is also what a name without a match gives.
  for (size_t i = 1; i < kKeys; ++i)
    if (Lower(kNames[i]) == n) return Key(i);
  if (n == "esc") return Key::Escape;
  if (n == "enter") return Key::Return;
  return Key::Unknown;
}

std::string KeyName(Key k) { return size_t(k) < kKeys ? kNames[size_t(k)] : "Unknown"; }

void Input::Queue(const InputEvent& e) { S().queued.push_back(e); }
void Input::QueueKey(Key k, bool down) {
  InputEvent e;
  e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
  e.key = k;
  Queue(e);
}
void Input::QueuePointer(InputEvent::Type t, float x, float y, int id) {
  InputEvent e;
  e.type = t;
  e.x = x;
  e.y = y;
  e.pointerId = id;
  Queue(e);
}

void Input::Sample() {
  State& s = S();
  s.down.fill(false);
  s.up.fill(false);
  s.pointerDown = s.pointerUp = false;
  s.consumed = false;
  s.frame = std::move(s.queued);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
  s.queued.clear();
  for (const InputEvent& e : s.frame) {
    size_t k = size_t(e.key);
    switch (e.type) {
      case InputEvent::Type::KeyDown:
        // A repeated KeyDown makes no new edge. A press and release in one step leave held false
        // but down and up both true, so a quick tap is still seen.
        if (k < kKeys && !s.held[k]) {
          s.held[k] = true;
          s.down[k] = true;
        }
        break;
      case InputEvent::Type::KeyUp:
        if (k < kKeys && s.held[k]) {
          s.held[k] = false;
          s.up[k] = true;
        }
        break;
      case InputEvent::Type::PointerDown:
        s.pointer = {e.x, e.y};
        // Only the change from released to held counts as going down; a further PointerDown just
        // moves the position.
        if (!s.pointerHeld) s.pointerDown = true;
        s.pointerHeld = true;
        break;
      case InputEvent::Type::PointerUp:
        s.pointer = {e.x, e.y};
        if (s.pointerHeld) s.pointerUp = true;
        s.pointerHeld = false;
        break;
      case InputEvent::Type::PointerMove:
        s.pointer = {e.x, e.y};
        break;
      case InputEvent::Type::AppPause:
      case InputEvent::Type::AppResume:
      case InputEvent::Type::FocusLost:
      case InputEvent::Type::FocusGained:
        break;  // the application delivers these
    }
  }
}

void Input::Reset() {
  // Drops queued events and held keys alike, without any up edge.
  S() = State{};
  KeyMap::Clear();
}
void Input::DiscardQueued() { S().queued.clear(); }
bool Input::KeyWentDown(Key k) { return size_t(k) < kKeys && S().down[size_t(k)]; }
bool Input::KeyHeld(Key k) { return size_t(k) < kKeys && S().held[size_t(k)]; }
bool Input::KeyWentUp(Key k) { return size_t(k) < kKeys && S().up[size_t(k)]; }
bool Input::PointerWentDown() { return S().pointerDown; }
bool Input::PointerHeld() { return S().pointerHeld; }
bool Input::PointerWentUp() { return S().pointerUp; }
Vec2 Input::PointerPosition() { return S().pointer; }
// The reference is to the shared list, whose contents the next Sample replaces: copy it to keep
// the events.
const std::vector<InputEvent>& Input::FrameEvents() { return S().frame; }
void Input::ConsumePointer() { S().consumed = true; }
bool Input::PointerConsumed() { return S().consumed; }
// Clears only the edge: held stays true, so a repeated KeyDown cannot bring the press back before
// a KeyUp.
void Input::ConsumeKey(Key k) {
  if (size_t(k) < kKeys) S().down[size_t(k)] = false;
}

}  // namespace plat
