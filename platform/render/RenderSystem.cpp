#include "platform/render/RenderSystem.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/core/Log.h"
#include "platform/input/GamePad.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Gui.h"
#include "platform/render/SdlRender.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

struct ScreenState {
  int w = 0, h = 0;
  float dpi = 160;
};
ScreenState g_screen;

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
    default: return Key::Unknown;
  }
}

void WorldPass(Painter& p) {
  Camera* cam = Camera::Main();
  World* w = World::Current();
  if (!cam || !w) return;
  struct Item {
    const SpriteRenderer* r;
    float z;
  };
  std::vector<Item> items;
  w->ForEach<SpriteRenderer>([&](SpriteRenderer& r) {
    if (r.IsVisibleFrom(*cam)) items.push_back({&r, r.object()->position().z});
  });
  // Creation order (ForEach's) breaks ties, hence the stable sort.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.r->sortingOrder != b.r->sortingOrder) return a.r->sortingOrder < b.r->sortingOrder;
    return a.z > b.z;
  });
  for (auto& it : items) it.r->Draw(p, *cam);
}

void GuiPass(Painter& p) {
  World* w = World::Current();
  if (!w) return;
  // Collected first: an OnGui may create objects, which grows the world's lists.
  std::vector<Component*> all;
  w->ForEach<Component>([&](Component& c) { all.push_back(&c); });
  Gui::BeginPass(p);
  for (Component* c : all)
    if (c->isActiveAndEnabled()) c->OnGui();
  Gui::EndPass();
}

Color ClearColour() {
  Camera* cam = Camera::Main();
  return cam ? cam->background : Color{0, 0, 0, 1};
}

// Headless, a --size the user gave sets the offscreen frame; the window
// always draws at the design size.
ScreenState InitialScreen() {
  ScreenState st{1920, 1080, 160};
  App* app = App::Current();
  if (World* w = World::Current()) st.w = w->settings().designWidth, st.h = w->settings().designHeight;
  if (app && app->headless()) {
    const AppOptions& o = app->options();
    if (o.sizeGiven) st.w = o.windowWidth, st.h = o.windowHeight;
  }
  if (st.w <= 0 || st.h <= 0) {
    Log::Write("The design size " + std::to_string(st.w) + "x" + std::to_string(st.h) + " is unusable; using 1920x1080");
    st.w = 1920, st.h = 1080;
  }
  return st;
}

}  // namespace

int Screen::width() {
  if (g_screen.w <= 0) g_screen = InitialScreen();
  return g_screen.w;
}
int Screen::height() {
  if (g_screen.h <= 0) g_screen = InitialScreen();
  return g_screen.h;
}
float Screen::dpi() { return g_screen.dpi; }

struct RenderSystem::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<sdl::SdlPainter> painter;
  bool video = false;
  bool paused = false;
  int worldPass = 0, guiPass = 0;
  std::array<SDL_FingerID, 10> fingers{};
  std::array<bool, 10> fingerUsed{};
  bool pads = false;  // the game-controller subsystem is up
  std::map<SDL_JoystickID, SDL_GameController*> controllers;
  GamePadKeys padKeys;

  bool OpenWindow(App& app);
  void CloseWindow();
  int FingerSlot(SDL_FingerID id, bool claim);
  void SetPaused(App& app, bool p) {
    if (p == paused) return;
    paused = p;
    app.NotifyPause(p);
  }
};

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}
RenderSystem::~RenderSystem() {
  if (impl_) impl_->CloseWindow();
}

bool RenderSystem::hasWindow() const { return impl_->window != nullptr; }

void RenderSystem::DrawFrame(Painter& p) { sdl::RunDrawPasses(p); }

bool RenderSystem::Impl::OpenWindow(App& app) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Write(std::string("No video available, running without a window: ") + SDL_GetError());
    return false;
  }
  video = true;
  const AppOptions& o = app.options();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow("Meadow Dash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.windowWidth,
                            o.windowHeight, flags);
  if (!window) {
    Log::Write(std::string("Could not open the window: ") + SDL_GetError());
    return false;
  }
  std::string icon = AssetLibrary::Get().FindFile("sprites/icon", {".png"});
  if (!icon.empty() && sdl::EnsureImage()) {
    if (SDL_Surface* s = IMG_Load(icon.c_str())) {
      SDL_SetWindowIcon(window, s);
      SDL_FreeSurface(s);
    }
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) {
    Log::Write(std::string("No accelerated renderer (") + SDL_GetError() + "), drawing in software");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    Log::Write(std::string("Could not create any renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    window = nullptr;
    return false;
  }
  // The game is laid out for the design size; SDL letterboxes it into the
  // window and hands mouse positions back in design pixels.
  SDL_RenderSetLogicalSize(renderer, g_screen.w, g_screen.h);
  painter = std::make_unique<sdl::SdlPainter>(renderer, g_screen.w, g_screen.h);
  // Controllers are optional: without them the keyboard and touch still work.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) pads = true;
  else Log::Write(std::string("No game controller support: ") + SDL_GetError());
  float ddpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    g_screen.dpi = ddpi;
  return true;
}

void RenderSystem::Impl::CloseWindow() {
  painter.reset();
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  renderer = nullptr;
  window = nullptr;
  for (auto& [id, c] : controllers) SDL_GameControllerClose(c);
  controllers.clear();
  padKeys.Clear();
  if (pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  pads = false;
  if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video = false;
  // Smooth scaling is the window's; offscreen frames drawn later in this
  // process must not depend on a window having been open.
  SDL_ResetHint(SDL_HINT_RENDER_SCALE_QUALITY);
}

int RenderSystem::Impl::FingerSlot(SDL_FingerID id, bool claim) {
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

void RenderSystem::Start(App& app) {
  g_screen = InitialScreen();
  impl_->worldPass = AddDrawPass(0, WorldPass);
  impl_->guiPass = AddDrawPass(150, GuiPass);
  if (!app.headless() && !impl_->OpenWindow(app)) impl_->CloseWindow();
}

void RenderSystem::Shutdown(App&) {
  RemoveDrawPass(impl_->worldPass);
  RemoveDrawPass(impl_->guiPass);
  impl_->CloseWindow();
  g_screen = ScreenState{};
}

void RenderSystem::PollEvents(App& app) {
  if (!impl_->window) return;
  SDL_Event e;
  const float sw = float(g_screen.w), sh = float(g_screen.h);
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        app.RequestQuit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) app.RequestQuit();
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) impl_->SetPaused(app, true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) impl_->SetPaused(app, false);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        impl_->SetPaused(app, true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        impl_->SetPaused(app, false);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;
        Key k = KeyOf(e.key.keysym.sym);
        if (k == Key::F11 && e.type == SDL_KEYDOWN) {
          bool full = SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(impl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        if (k != Key::Unknown) Input::QueueKey(k, e.type == SDL_KEYDOWN);
        break;
      }
      // With a logical size set, SDL already gives mouse positions in design pixels.
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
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
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        int slot = impl_->FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (slot < 0) break;
        auto type = e.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                    : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                             : InputEvent::Type::PointerMove;
        Input::QueuePointer(type, e.tfinger.x * sw, e.tfinger.y * sh, slot + 1);
        if (e.type == SDL_FINGERUP) impl_->fingerUsed[slot] = false;
        break;
      }
      // Connected pads (also those present at start) arrive as added devices.
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
          SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
          if (impl_->controllers.count(id)) SDL_GameControllerClose(c);
          else impl_->controllers[id] = c;
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = impl_->controllers.find(e.cdevice.which); it != impl_->controllers.end()) {
          impl_->padKeys.ReleasePad(int(e.cdevice.which));
          SDL_GameControllerClose(it->second);
          impl_->controllers.erase(it);
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        impl_->padKeys.Set(int(e.cbutton.which), PadButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
          impl_->padKeys.SetTrigger(int(e.caxis.which),
                                    e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PadInput::LeftTrigger
                                                                                    : PadInput::RightTrigger,
                                    float(e.caxis.value) / 32767.0f);
        break;
      default:
        break;
    }
  }
}

void RenderSystem::Render(App&) {
  if (!impl_->painter) return;
  impl_->painter->Clear(ClearColour());
  DrawFrame(*impl_->painter);
  SDL_RenderPresent(impl_->renderer);
}

struct OffscreenFrame::Impl {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<sdl::SdlPainter> painter;
};

OffscreenFrame::OffscreenFrame(int w, int h) : impl_(std::make_unique<Impl>()) {
  impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!impl_->surface) {
    Log::Write(std::string("Could not make an offscreen surface: ") + SDL_GetError());
    return;
  }
  impl_->renderer = SDL_CreateSoftwareRenderer(impl_->surface);
  if (!impl_->renderer) {
    Log::Write(std::string("Could not make an offscreen renderer: ") + SDL_GetError());
    return;
  }
  impl_->painter = std::make_unique<sdl::SdlPainter>(impl_->renderer, w, h);
}

OffscreenFrame::~OffscreenFrame() {
  impl_->painter.reset();  // before its renderer
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->surface) SDL_FreeSurface(impl_->surface);
}

bool OffscreenFrame::ok() const { return impl_->painter != nullptr; }

bool OffscreenFrame::Draw() {
  if (!ok()) return false;
  impl_->painter->Clear(ClearColour());
  RenderSystem::DrawFrame(*impl_->painter);
  SDL_RenderFlush(impl_->renderer);
  return true;
}

namespace {
// The PNG is encoded into memory and written by us: SDL's file writer does
// not report a short write, so a full disk left a cut-off file and success.
size_t AppendToString(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
  out->append(static_cast<const char*>(data), size * count);
  return count;
}
}  // namespace

bool OffscreenFrame::SavePng(const std::string& path) {
  if (!ok()) return false;
  sdl::EnsureImage();
  std::string png;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->write = AppendToString;
  rw->close = [](SDL_RWops* r) {
    SDL_FreeRW(r);
    return 0;
  };
  rw->hidden.unknown.data1 = &png;
  if (IMG_SavePNG_RW(impl_->surface, rw, 1) != 0) {
    Log::Write("Could not encode the screenshot " + path + ": " + IMG_GetError());
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  bool saved = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (f && std::fclose(f) != 0) saved = false;
  if (!saved) Log::Write("Could not write the screenshot " + path + ": " + std::strerror(errno));
  return saved;
}

bool RenderSystem::Screenshot(App&, const std::string& path) {
  OffscreenFrame frame(Screen::width(), Screen::height());
  return frame.Draw() && frame.SavePng(path);
}

std::optional<Vec2> RenderSystem::ScreenPointOf(App&, SceneObject* o) {
  if (!o || !o->Get<SpriteRenderer>()) return std::nullopt;
  Camera* cam = Camera::Main();
  if (!cam) return std::nullopt;
  return cam->WorldToPixel(o->position());
}

PLAT_SYSTEM(RenderSystem, 900);

}  // namespace plat
