/*
 * Folds the buttons of all pads into a few keys. The number of inputs holding a key is recounted
 * from the per-pad map at each change, and a key event is queued only when that number leaves or
 * reaches zero. Triggers and pad removal go through Set, so they obey the same count.
 */
#include "platform/input/GamePad.h"

#include <vector>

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

int GamePadKeys::HeldFor(Key k) const {
  int n = 0;
  for (auto& [id, down] : held_)
    if (down && KeyForPadInput(id.second) == k) ++n;
  return n;
}

void GamePadKeys::Set(int pad, PadInput in, bool down) {
  Key k = KeyForPadInput(in);
  if (k == Key::Unknown) return;
  bool& h = held_[{pad, in}];
  if (h == down) return;
  // Counted before the change is stored. With South held, pressing DpadUp sees 1 and queues
  // nothing; releasing South sees 2, and the last release sees 1.
  const int before = HeldFor(k);
  h = down;
  if (down && before == 0) Input::QueueKey(k, true);
  if (!down && before == 1) Input::QueueKey(k, false);
}

void GamePadKeys::SetTrigger(int pad, PadInput in, float value) {
  auto it = held_.find({pad, in});
  const bool wasDown = it != held_.end() && it->second;
  if (!wasDown && value >= 0.5f) Set(pad, in, true);
  else if (wasDown && value < 0.25f) Set(pad, in, false);
}

void GamePadKeys::ReleasePad(int pad) {
  std::vector<PadInput> down;
  for (auto& [id, h] : held_)
    if (id.first == pad && h) down.push_back(id.second);
  for (PadInput in : down) Set(pad, in, false);
}

}  // namespace plat
