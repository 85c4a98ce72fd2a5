/*
 * Drains SDL's event queue once per display frame and hands it on as the engine's own input: keys
 * to KeyMap, mouse and fingers to Input as pointers, pad buttons and triggers to GamePadKeys,
 * window changes to the attached WindowEvents. Until Attach supplies a window, polling returns at
 * once and leaves the queue alone. Attach also brings up the controller subsystem; Detach and
 * Shutdown drop the window and close the pads again. Finger slots and open controllers carry over
 * from one poll to the next.
 */
#include "platform/input/EventPump.h"

#include <SDL.h>

#include <array>
#include <map>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SystemOrder.h"
#include "platform/input/GamePad.h"
#include "platform/input/InputDevice.h"
#include "platform/input/Input.h"
#include "platform/input/KeyMap.h"

namespace plat {
namespace {

// Face buttons are named by position, since SDL's A is the bottom one; buttons without a case,
// such as the stick clicks, become Other.
PadInput PadButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadInput::South;
    case SDL_CONTROLLER_BUTTON_B: return PadInput::East;
    case SDL_CONTROLLER_BUTTON_X: return PadInput::West;
    case SDL_CONTROLLER_BUTTON_Y: return PadInput::North;
    case SDL_CONTROLLER_BUTTON_BACK: return PadInput::Back;
    case SDL_CONTROLLER_BUTTON_START: return PadInput::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadInput::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadInput::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadInput::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadInput::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadInput::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadInput::DpadRight;
    default: return PadInput::Other;
  }
}

// Letters and digits map by offset, so Key must keep A to Z and Num0 to Num9 consecutive: SDLK_c
// is two past SDLK_a and gives Key::A + 2. Keycodes follow the keyboard layout, not the physical
// position of the key.
Key KeyOf(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Num0) + (k - SDLK_0));
  switch (k) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_F11: return Key::F11;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return Key::Shift;
    default: return Key::Unknown;
  }
}

}  // namespace

struct EventPump::Impl {
  WindowEvents* window = nullptr;  // the open window's owner; none, nothing to pump
  // An entry counts only while the same index in fingerUsed is true; the id stays behind after the
  // finger lifts.
  std::array<SDL_FingerID, 10> fingers{};
  std::array<bool, 10> fingerUsed{};
  bool pads = false;  // the game-controller subsystem is up
  // Keyed by joystick instance id, which removal and button events carry.
  std::map<SDL_JoystickID, SDL_GameController*> controllers;
  GamePadKeys padKeys;

  int FingerSlot(SDL_FingerID id, bool claim);
  void ClosePads();
};

// Searches for the finger's present slot before claiming the lowest free one, so a finger keeps
// its index from down to up. With slots 0 and 1 held and 0 then released, the next new finger gets
// 0. Returns -1 for an unknown finger when not claiming, or when all ten slots are taken.
int EventPump::Impl::FingerSlot(SDL_FingerID id, bool claim) {
  for (size_t i = 0; i < fingers.size(); ++i)
    if (fingerUsed[i] && fingers[i] == id) return int(i);
  if (!claim) return -1;
  for (size_t i = 0; i < fingers.size(); ++i)
    if (!fingerUsed[i]) {
      fingerUsed[i] = true;
      fingers[i] = id;
      return int(i);
    }
  return -1;
}

// Controllers are closed before the subsystem they belong to quits. A second call finds the map
// empty and pads false, so each successful init is matched by one quit.
void EventPump::Impl::ClosePads() {
  for (auto& [id, c] : controllers) SDL_GameControllerClose(c);
  controllers.clear();
  padKeys.Clear();
  if (pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  pads = false;
}

EventPump::EventPump() : impl_(std::make_unique<Impl>()) {}
EventPump::~EventPump() { impl_->ClosePads(); }

void EventPump::Attach(WindowEvents& window) {
  impl_->window = &window;
  // Controllers are optional: without them the keyboard and touch still work.
  if (impl_->pads) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) impl_->pads = true;
  else Log::Write(std::string("No game controller support: ") + SDL_GetError());
}

// A window that is not the attached one is ignored, so a late Detach from an old window cannot cut
// off its replacement.
void EventPump::Detach(WindowEvents& window) {
  if (impl_->window != &window) return;
  impl_->window = nullptr;
  impl_->ClosePads();
}

void EventPump::Shutdown(Engine&) {
  impl_->window = nullptr;
  impl_->ClosePads();
}

void EventPump::PollEvents(Engine& app) {
  Impl& m = *impl_;
  if (!m.window) return;
  SDL_Event e;
  // Read once per poll, so all finger positions in this batch are scaled by the same size.
  const Vec2 view = m.window->ViewSize();
  const float sw = view.x, sh = view.y;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        app.RequestQuit();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: app.RequestQuit(); break;
#ifndef __EMSCRIPTEN__
          // A page learns of being hidden from its visibility callback instead.
          case SDL_WINDOWEVENT_FOCUS_LOST: m.window->WindowChanged(app, WindowChange::FocusLost); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: m.window->WindowChanged(app, WindowChange::FocusGained); break;
          case SDL_WINDOWEVENT_MINIMIZED: m.window->WindowChanged(app, WindowChange::Minimized); break;
          case SDL_WINDOWEVENT_HIDDEN: m.window->WindowChanged(app, WindowChange::Hidden); break;
          case SDL_WINDOWEVENT_SHOWN: m.window->WindowChanged(app, WindowChange::Shown); break;
          case SDL_WINDOWEVENT_RESTORED: m.window->WindowChanged(app, WindowChange::Restored); break;
#endif
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: m.window->WindowNeedsRedraw(); break;
          default: break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        m.window->WindowChanged(app, WindowChange::Background);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        m.window->WindowChanged(app, WindowChange::Foreground);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // SDL repeats the down event while a key is held; only the first counts as a press.
        if (e.key.repeat) break;
        Key k = KeyOf(e.key.keysym.sym);
#ifndef __EMSCRIPTEN__
        // A page may enter full screen only inside the key's own event: the page does it.
        if (k == Key::F11 && e.type == SDL_KEYDOWN) m.window->ToggleFullScreen();
#endif
        if (k != Key::Unknown) KeyMap::FromKeyboard(k, e.type == SDL_KEYDOWN);
        // Also for keys that map to Unknown: they still show the player is at a keyboard.
        if (e.type == SDL_KEYDOWN) InputDevice::Used(InputKind::Keys);
        break;
      }
      // With a logical size set, SDL already gives mouse positions in design pixels.
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // SDL can make mouse events out of touches; letting them through would queue the same
        // finger again as pointer 0.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        // A mouse is a desktop's: its player reads key caps.
        if (e.type == SDL_MOUSEBUTTONDOWN) InputDevice::Used(InputKind::Keys);
        Input::QueuePointer(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp,
                            float(e.button.x), float(e.button.y), 0);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Input::QueuePointer(InputEvent::Type::PointerMove, float(e.motion.x), float(e.motion.y), 0);
        break;
      // Finger positions arrive as fractions of the logical view.
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // The reverse of the mouse check: touches SDL makes from the mouse are dropped, as the
        // mouse already reports as pointer 0.
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        // Only a down event may claim a slot. An eleventh finger gets none, so its later motion
        // and up events find no slot either and are skipped.
        int slot = m.FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (slot < 0) break;
        auto type = e.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                    : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                             : InputEvent::Type::PointerMove;
        // Pointer 0 is the mouse, so fingers take 1 to 10. A touch at x 0.25 on a view 1280 wide
        // lands at 320.
        Input::QueuePointer(type, e.tfinger.x * sw, e.tfinger.y * sh, slot + 1);
        if (e.type == SDL_FINGERUP) m.fingerUsed[slot] = false;
        if (e.type == SDL_FINGERDOWN) InputDevice::Used(InputKind::Touch);
        break;
      }
      // Connected pads (also those present at start) arrive as added devices.
      case SDL_CONTROLLERDEVICEADDED:
        // In this event which is a device index, not an instance id, so the id has to be asked of
        // the opened controller.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
          SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
          // SDL counts repeated opens of one device; closing the extra one leaves the single
          // reference that the map holds.
          if (m.controllers.count(id)) SDL_GameControllerClose(c);
          else m.controllers[id] = c;
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        // Here which is the instance id, matching the map's key; a pad that was never opened has
        // no entry and is passed over.
        if (auto it = m.controllers.find(e.cdevice.which); it != m.controllers.end()) {
          m.padKeys.ReleasePad(int(e.cdevice.which));
          SDL_GameControllerClose(it->second);
          m.controllers.erase(it);
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        m.padKeys.Set(int(e.cbutton.which), PadButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
        if (e.type == SDL_CONTROLLERBUTTONDOWN) InputDevice::Used(InputKind::Pad);
        break;
      case SDL_CONTROLLERAXISMOTION:
        // Stick axes are ignored. Triggers report 0 to 32767, so the division gives 0 to 1: a
        // value of 16384 becomes about 0.5.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
          m.padKeys.SetTrigger(int(e.caxis.which),
                               e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PadInput::LeftTrigger
                                                                               : PadInput::RightTrigger,
                               float(e.caxis.value) / 32767.0f);
        break;
      default:
        break;
    }
  }
}

PLAT_SYSTEM(EventPump, SystemOrder::EventPump);

}  // namespace plat
