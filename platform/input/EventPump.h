#pragma once
#include <memory>

#include "platform/app/App.h"

namespace plat {

// The window's event pump: turns the window system's events into input-layer
// events (keys; the mouse as pointer 0; fingers as pointers 1 and up; game
// controllers through their mapping as keys, see GamePad.h), quits when the
// window is closed and sends the application's pause notification when the
// window loses the focus or the app goes to the background. It runs first in
// the frame, before anything samples input, and only while a window is open:
// headless runs take input from scripts, drivers and recordings alone.
class EventPump : public EngineSystem {
 public:
  EventPump();
  ~EventPump() override;

  void Start(App& app) override;
  void PollEvents(App& app) override;
  void Shutdown(App& app) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
