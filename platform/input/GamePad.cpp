/*
 * Maps controller inputs to keys and queues the key events that Input::Sample later applies. held_
 * remembers, per pad and input, the key that was sent down; triggers and pad removal both go
 * through Set, so one count decides when a key moves.
 */
#include "platform/input/GamePad.h"

#include <vector>

#include "platform/input/KeyMap.h"

namespace plat {

Key KeyForPadInput(PadInput in) {
  switch (in) {
    case PadInput::South:
    case PadInput::East:
    case PadInput::DpadUp:
      return Key::A;
    case PadInput::West:
    case PadInput::LeftShoulder:
    case PadInput::RightShoulder:
    case PadInput::LeftTrigger:
    case PadInput::RightTrigger:
      return Key::D;
    case PadInput::Start:
      return Key::Escape;
    default:
      return Key::Unknown;
  }
}

Key NavigationKeyForPadInput(PadInput in) {
  switch (in) {
    case PadInput::DpadUp: return Key::Up;
    case PadInput::DpadDown: return Key::Down;
    case PadInput::DpadLeft: return Key::Left;
    case PadInput::DpadRight: return Key::Right;
    case PadInput::South: return Key::Return;
    case PadInput::East:
    case PadInput::Start:
      return Key::Escape;
    default:
      return Key::Unknown;
  }
}

int GamePadKeys::HeldFor(Key k) const {
  int n = 0;
  for (auto& [id, key] : held_)
    if (key == k) ++n;
  return n;
}

void GamePadKeys::Set(int pad, PadInput in, bool down) {
  Key& h = held_[{pad, in}];
  if (down) {
    if (h != Key::Unknown) return;
    // The mapping is chosen at the press only: south pressed as Return still releases Return after
    // navigation has ended.
    const Key k = KeyMap::navigating() ? NavigationKeyForPadInput(in) : KeyForPadInput(in);
    if (k == Key::Unknown) return;
    // Counted before h changes: a shoulder and a trigger can both stand for D, so the first press
    // queues the down and the last release the up.
    const int before = HeldFor(k);
    h = k;
    if (before == 0) Input::QueueKey(k, true);
  } else {
    const Key k = h;
    if (k == Key::Unknown) return;
    h = Key::Unknown;
    if (HeldFor(k) == 0) Input::QueueKey(k, false);
  }
}

void GamePadKeys::SetTrigger(int pad, PadInput in, float value) {
  auto it = held_.find({pad, in});
  // A trigger goes down at 0.5, stays down at 0.3 and is released at 0.2, so jitter around one
  // value sends no stream of events.
  const bool wasDown = it != held_.end() && it->second != Key::Unknown;
  if (!wasDown && value >= 0.5f) Set(pad, in, true);
  else if (wasDown && value < 0.25f) Set(pad, in, false);
}

void GamePadKeys::ReleasePad(int pad) {
  std::vector<PadInput> down;
  for (auto& [id, h] : held_)
    if (id.first == pad && h != Key::Unknown) down.push_back(id.second);
  for (PadInput in : down) Set(pad, in, false);
}

}  // namespace plat
