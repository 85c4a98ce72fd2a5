#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/app/App.h"
#include "platform/render/RenderSystem.h"

namespace mdtest {

// A real window on SDL's dummy video driver with a virtual pad attached that
// SDL's controller mapping knows. Each press or axis move runs one frame.
struct VirtualPad {
  std::unique_ptr<plat::App> app;
  int device = -1;
  SDL_Joystick* joy = nullptr;
  std::string error;  // set when the window or the pad could not be had

  // `prepare` runs on the new App before the pad is attached (a driver, say).
  bool Open(const std::string& assets, void (*prepare)(plat::App&) = nullptr) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The dummy window never has the focus; SDL drops pad events of
    // unfocused windows unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    plat::AppOptions o = plat::AppOptions::Headless(assets);
    o.headless = false;
    o.windowWidth = 640;
    o.windowHeight = 360;
    app = std::make_unique<plat::App>(o);
    if (prepare) prepare(*app);
    auto* r = app->System<plat::RenderSystem>();
    if (!r || !r->hasWindow()) return Fail();
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Test Pad";
    device = SDL_JoystickAttachVirtualEx(&d);
    if (device < 0) return Fail();
    if (!SDL_IsGameController(device)) {
      error = "the virtual pad has no controller mapping";
      return false;
    }
    joy = SDL_JoystickOpen(device);
    if (!joy) return Fail();
    app->Step();  // the game opens the pad on its added event
    return true;
  }
  ~VirtualPad() {
    if (joy) SDL_JoystickClose(joy);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
  }

  void Button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0);
    app->Step();
  }
  // A trigger pressed by `f` of its travel: the mapping turns the virtual
  // axis's full range into the trigger's 0..1.
  void Trigger(SDL_GameControllerAxis a, float f) {
    SDL_JoystickSetVirtualAxis(joy, a, Sint16(f * 65535 - 32768));
    app->Step();
  }

 private:
  bool Fail() {
    error = SDL_GetError();
    return false;
  }
};

}  // namespace mdtest
