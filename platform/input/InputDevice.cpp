/*
 * Remembers the last kind of input and whether keys were used, with a counter that moves when
 * either changes and on every Reset.
 */
#include "platform/input/InputDevice.h"

namespace plat {
namespace {
struct DeviceState {
  InputKind last = InputKind::Keys;
  bool keyboard = true;
  uint32_t generation = 0;
};
DeviceState& State() {
  static DeviceState s;
  return s;
}
}  // namespace

InputKind InputDevice::Last() { return State().last; }
bool InputDevice::KeyboardUsed() { return State().keyboard; }
uint32_t InputDevice::Generation() { return State().generation; }

void InputDevice::Used(InputKind k) {
  DeviceState& s = State();
  // Once true it stays true until Reset: touch after keys changes last but not keyboard.
  const bool keyboard = s.keyboard || k == InputKind::Keys;
  if (k == s.last && keyboard == s.keyboard) return;
  s.last = k;
  s.keyboard = keyboard;
  ++s.generation;
}

void InputDevice::Reset(InputKind guess) {
  DeviceState& s = State();
  s.last = guess;
  s.keyboard = guess == InputKind::Keys;
  ++s.generation;
}

}  // namespace plat
