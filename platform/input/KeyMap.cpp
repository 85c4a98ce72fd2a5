/*
 * Turns physical key presses into action keys and queues them as input. All state sits in one
 * static MapState: Bind, SetActionKeys and SetNavigating shape what Translate answers, and
 * FromKeyboard asks it on each fresh press, remembers the answer in downAs and counts holders per
 * action. A capture diverts one press to TakeCaptured instead. Action names live in a separate
 * list, so Clear leaves them alone.
 */
#include "platform/input/KeyMap.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <utility>

namespace plat {
namespace {
constexpr size_t kKeys = size_t(Key::Count);
struct MapState {
  std::array<Key, kKeys> bound{};       // Unknown: not bound
  std::array<bool, kKeys> actionKey{};
  std::array<Key, kKeys> downAs{};      // per physical key held: the action it pressed
  std::array<int, kKeys> holders{};     // per action: physical keys holding it
  bool capturing = false;
  bool navigating = false;
  Key captured = Key::Unknown;
  std::array<bool, kKeys> swallowUp{};
};
MapState& M() {
  static MapState m;
  return m;
}
// Guards the array indexing: Unknown and Count itself are both refused.
bool Valid(Key k) { return k > Key::Unknown && size_t(k) < kKeys; }
std::vector<std::pair<std::string, Key>>& ActionNames() {
  static std::vector<std::pair<std::string, Key>> names;
  return names;
}
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void KeyMap::NameAction(const std::string& name, Key streamKey) {
  if (!Valid(streamKey)) return;
  for (auto& [n, k] : ActionNames())
    if (n == Lower(name)) {
      k = streamKey;
      return;
    }
  ActionNames().push_back({Lower(name), streamKey});
}

// Key names are tried first, so an action sharing a key's name is never reached.
Key KeyMap::Named(const std::string& name) {
  if (Key k = KeyFromName(name); k != Key::Unknown) return k;
  for (auto& [n, k] : ActionNames())
    if (n == Lower(name)) return k;
  return Key::Unknown;
}

void KeyMap::Bind(Key physical, Key action) {
  if (!Valid(physical)) return;
  M().bound[size_t(physical)] = Valid(action) ? action : Key::Unknown;
}

void KeyMap::SetActionKeys(const std::vector<Key>& keys) {
  M().actionKey.fill(false);
  for (Key k : keys)
    if (Valid(k)) M().actionKey[size_t(k)] = true;
}

void KeyMap::Clear() { M() = MapState{}; }

Key KeyMap::Translate(Key physical) {
  if (!Valid(physical)) return Key::Unknown;
  const MapState& m = M();
  // Tested before the bindings, so a rebound arrow still steers; other keys fall through to them.
  if (m.navigating) {
    switch (physical) {
      case Key::Left: case Key::Right: case Key::Up: case Key::Down: case Key::Return: return physical;
      case Key::Space: return Key::Return;
      default: break;
    }
  }
  if (Key b = m.bound[size_t(physical)]; b != Key::Unknown) return b;
  return m.actionKey[size_t(physical)] ? Key::Unknown : physical;
}

void KeyMap::FromKeyboard(Key physical, bool down) {
  if (!Valid(physical)) return;
  MapState& m = M();
  const size_t p = size_t(physical);
  if (down) {
    // Comes before Translate, so even an action key with no binding can be captured.
    if (m.capturing) {
      m.capturing = false;
      m.captured = physical;
      m.swallowUp[p] = true;
      return;
    }
    // A repeated down would otherwise raise holders twice for a single release.
    if (m.downAs[p] != Key::Unknown) return;  // already held
    Key action = Translate(physical);
    if (action == Key::Unknown) return;
    m.downAs[p] = action;
    // With two keys on one action, holders goes 0, 1, 2, 1, 0: only the first press and the last
    // release are queued.
    if (m.holders[size_t(action)]++ == 0) Input::QueueKey(action, true);
  } else {
    if (m.swallowUp[p]) {
      m.swallowUp[p] = false;
      return;
    }
    // Translating again here could lower another action's count after a rebinding.
    Key action = m.downAs[p];
    if (action == Key::Unknown) return;
    m.downAs[p] = Key::Unknown;
    if (--m.holders[size_t(action)] == 0) Input::QueueKey(action, false);
  }
}

void KeyMap::SetNavigating(bool on) { M().navigating = on; }
bool KeyMap::navigating() { return M().navigating; }

void KeyMap::BeginCapture() {
  M().capturing = true;
  M().captured = Key::Unknown;
}
// A key already captured stays for TakeCaptured.
void KeyMap::CancelCapture() { M().capturing = false; }
bool KeyMap::capturing() { return M().capturing; }
Key KeyMap::TakeCaptured() { return std::exchange(M().captured, Key::Unknown); }

}  // namespace plat
