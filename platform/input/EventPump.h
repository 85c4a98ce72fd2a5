#pragma once
#include <memory>

#include "platform/core/EngineSystem.h"
#include "platform/input/WindowEvents.h"

namespace plat {

// The window's event loop, first in every display frame: SDL's events become
// the input layer's (keys through the KeyMap, the mouse as pointer 0, fingers
// as pointers 1 and up, game controllers as keys), closing the window asks to
// quit, and the window's own changes go to its owner. Only an open window
// has events: nothing is pumped until its owner attaches, so a headless run
// reads none.
class EventPump : public EngineSystem {
 public:
  EventPump();
  ~EventPump() override;

  void PollEvents(Engine& app) override;
  void Shutdown(Engine& app) override;

  // The window opened: `window` hears of its changes until Detach, and game
  // controllers are opened (optional: without them keys and touch still work).
  void Attach(WindowEvents& window);
  // The window is closing: controllers are closed and nothing is pumped any more.
  void Detach(WindowEvents& window);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
