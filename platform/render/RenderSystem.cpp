#include "platform/render/RenderSystem.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "platform/core/Log.h"
#include "platform/core/SystemOrder.h"
#include "platform/input/EventPump.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameList.h"
#include "platform/render/Gui.h"
#include "platform/render/Screen.h"
#include "platform/render/SdlRender.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/WindowState.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace plat {
namespace {

struct ScreenState {
  int w = 0, h = 0;
  float dpi = 160;
};
ScreenState g_screen;
ScreenInsets g_insets;
uint64_t g_screenChanges = 0;

void DesignSize(int& w, int& h) {
  w = 1920, h = 1080;
  if (World* world = World::Current(); world && world->settings().designWidth > 0 && world->settings().designHeight > 0)
    w = world->settings().designWidth, h = world->settings().designHeight;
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

// Headless, a --size the user gave sets the offscreen frame; a replay takes
// the screen it was recorded on; else the design size, until a window gives
// its own shape.
ScreenState InitialScreen() {
  ScreenState st{1920, 1080, 160};
  Engine* app = Engine::Current();
  if (World* w = World::Current()) st.w = w->settings().designWidth, st.h = w->settings().designHeight;
  if (app) {
    const AppOptions& o = app->options();
    if (app->headless() && o.sizeGiven) st.w = o.windowWidth, st.h = o.windowHeight;
    else if (o.replayScreenWidth > 0 && o.replayScreenHeight > 0) st.w = o.replayScreenWidth, st.h = o.replayScreenHeight;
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

float Screen::designScale() {
  int dw = 0, dh = 0;
  DesignSize(dw, dh);
  return std::min(float(width()) / float(dw), float(height()) / float(dh));
}

ScreenInsets Screen::safeInsets() { return g_insets; }
void Screen::SetSafeInsets(ScreenInsets insets) {
  // Whole pixels, as a recording's header keeps them; NaN and nonsense are none.
  auto clean = [](float v) { return v > 0 && v < 1e5f ? std::round(v) : 0.0f; };
  insets = {clean(insets.left), clean(insets.top), clean(insets.right), clean(insets.bottom)};
  if (insets == g_insets) return;
  g_insets = insets;
  ++g_screenChanges;
}
uint64_t Screen::changes() { return g_screenChanges; }

void Screen::FitToWindow(int windowW, int windowH, int designW, int designH, int& w, int& h) {
  w = designW, h = designH;
  if (windowW <= 0 || windowH <= 0 || designW <= 0 || designH <= 0) return;
  const double a = std::clamp(double(windowW) / windowH, 4.0 / 3.0, 21.0 / 9.0), d = double(designW) / designH;
  if (a >= d) w = int(std::lround(designH * a));
  else h = int(std::lround(designW / a));
}

struct RenderSystem::Impl : WindowEvents {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<sdl::SdlPainter> painter;
  bool video = false;
  WindowState windowState;
  int worldPass = 0, guiPass = 0;
  EventPump* pump = nullptr;  // hands this window's events on while it is open
  // The frame on screen and the one being made: a frame that looks exactly
  // like the one on screen is not drawn again.
  std::array<sdl::FrameList, 2> frames{sdl::FrameList(0, 0), sdl::FrameList(0, 0)};
  int shownFrame = 0;
  bool onScreen = false;  // frames[shownFrame] is what the window shows
  std::string shownScene;
  uint64_t presented = 0;
  std::FILE* frameLog = nullptr;  // MEADOWDASH_FRAME_LOG: one line per display frame

  bool OpenWindow(Engine& app);
  void CloseWindow();
  // The screen follows the window's shape (Screen.h); true when it changed.
  bool FitView(Engine& app, bool opening = false);
  void UseScreen(int w, int h);

  void WindowChanged(Engine& app, WindowChange c) override {
    // A window shown again needs its picture again.
    if (c == WindowChange::Shown || c == WindowChange::Restored) onScreen = false;
    Apply(app, c);
  }
  void WindowNeedsRedraw() override { onScreen = false; }
  void ToggleFullScreen() override;
  Vec2 ViewSize() const override { return {float(g_screen.w), float(g_screen.h)}; }
  // The notifications reach the game through the input layer, so a
  // recorded run pauses in its replay where it did.
  void Apply([[maybe_unused]] Engine& app, WindowChange c) {
    WindowSignals s = windowState.Apply(c);
#ifdef __EMSCRIPTEN__
    // A hidden page gets no frames to deliver input in: it is told at once.
    if (s.focused) app.NotifyFocus(*s.focused);
    if (s.appPaused) app.NotifyPause(*s.appPaused);
#else
    auto queue = [](InputEvent::Type t) {
      InputEvent e;
      e.type = t;
      Input::Queue(e);
    };
    if (s.focused) queue(*s.focused ? InputEvent::Type::FocusGained : InputEvent::Type::FocusLost);
    if (s.appPaused) queue(*s.appPaused ? InputEvent::Type::AppPause : InputEvent::Type::AppResume);
#endif
  }
};

namespace {
// The open window, for Screen's full-screen switch (one window per process).
struct LiveWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  int windowedX = 0, windowedY = 0, windowedW = 0, windowedH = 0;  // to go back to from full screen
  bool covering = false;  // full screen made by hand: a borderless window over the display
  bool wish = false;      // headless: only remembered
};
LiveWindow g_live;

[[maybe_unused]] bool IsFullScreen(const LiveWindow& l) {
  return l.window && (l.covering || (SDL_GetWindowFlags(l.window) & SDL_WINDOW_FULLSCREEN_DESKTOP));
}

// A window manager frames the window; without one (a bare X server) nobody
// acts on a full-screen request, so the window keeps its size while the
// renderer draws for the whole display: the view comes out cropped.
bool Managed(SDL_Window* w) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) return true;  // not known: trust the system
  return top || left || bottom || right;
}

[[maybe_unused]] void SwitchFullScreen(bool on) {
  LiveWindow& l = g_live;
  if (!l.window || on == IsFullScreen(l)) return;
  if (on) {
    SDL_GetWindowPosition(l.window, &l.windowedX, &l.windowedY);
    SDL_GetWindowSize(l.window, &l.windowedW, &l.windowedH);
    SDL_Rect display;
    if (!Managed(l.window) && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(l.window), &display) == 0) {
      SDL_SetWindowBordered(l.window, SDL_FALSE);
      SDL_SetWindowPosition(l.window, display.x, display.y);
      SDL_SetWindowSize(l.window, display.w, display.h);
      l.covering = true;
    } else {
      SDL_SetWindowFullscreen(l.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  } else {
    if (l.covering) SDL_SetWindowBordered(l.window, SDL_TRUE);
    else SDL_SetWindowFullscreen(l.window, 0);
    l.covering = false;
    // No resize event may follow the switch either way: size the window back.
    if (l.windowedW > 0 && l.windowedH > 0) {
      SDL_SetWindowSize(l.window, l.windowedW, l.windowedH);
      SDL_SetWindowPosition(l.window, l.windowedX, l.windowedY);
    }
  }
  // Lay the view out for the new size now, not at a resize event that may never come.
  SDL_RenderSetLogicalSize(l.renderer, g_screen.w, g_screen.h);
}
}  // namespace

#ifdef __EMSCRIPTEN__
// In a page full screen is the page's: the browser grants it only while the
// player's tap is fresh, so the request goes out now, in the frame that handles
// the tap, not deferred to the next input event as SDL's own would.
bool Screen::fullScreen() { return EM_ASM_INT({ return !!document.fullscreenElement; }); }
void Screen::SetFullScreen(bool on) {
  EM_ASM({ if (Module.mdSetFullScreen) Module.mdSetFullScreen(!!$0); }, on);
}
#else
bool Screen::fullScreen() { return g_live.window ? IsFullScreen(g_live) : g_live.wish; }
void Screen::SetFullScreen(bool on) {
  g_live.wish = on;
  SwitchFullScreen(on);
}
#endif

void RenderSystem::Impl::ToggleFullScreen() { Screen::SetFullScreen(!Screen::fullScreen()); }

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}
RenderSystem::~RenderSystem() {
  if (impl_) impl_->CloseWindow();
}

bool RenderSystem::hasWindow() const { return impl_->window != nullptr; }
uint64_t RenderSystem::presentedFrames() const { return impl_->presented; }

void RenderSystem::DrawFrame(Painter& p) { sdl::RunDrawPasses(p); }

bool RenderSystem::Impl::OpenWindow(Engine& app) {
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
  int iconW = 0, iconH = 0;
  std::string iconError;
  if (!icon.empty() && !Texture::CheckFile(icon, iconW, iconH, iconError)) {
    Log::Write("The window has no icon: " + iconError);
  } else if (!icon.empty() && sdl::EnsureImage()) {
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
#ifdef __EMSCRIPTEN__
  // In a page the foreground is the tab being visible: a hidden tab gets no
  // animation frames, so the pause is told at once, not at the next frame.
  emscripten_set_visibilitychange_callback(this, false, [](int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    if (Engine* a = Engine::Current()) static_cast<Impl*>(self)->Apply(*a, e->hidden ? WindowChange::Hidden : WindowChange::Shown);
    return EM_FALSE;
  });
#endif
  // The game draws at the screen's size; SDL scales it into the window (with
  // bars only past the shapes the screen takes) and hands mouse positions
  // back in screen pixels.
  UseScreen(g_screen.w, g_screen.h);
  FitView(app, true);
  if (const char* path = std::getenv("MEADOWDASH_FRAME_LOG"); path && *path) {
    frameLog = std::fopen(path, "w");
    if (!frameLog) Log::Write(std::string("Could not write the frame log ") + path);
  }
  float ddpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    g_screen.dpi = ddpi;
  return true;
}

void RenderSystem::Impl::UseScreen(int w, int h) {
  g_screen.w = w, g_screen.h = h;
  SDL_RenderSetLogicalSize(renderer, w, h);
  painter = std::make_unique<sdl::SdlPainter>(renderer, w, h);
  frames = {sdl::FrameList(w, h), sdl::FrameList(w, h)};
  onScreen = false;
}

bool RenderSystem::Impl::FitView(Engine& app, bool opening) {
  if (!renderer) return false;
  // A replay keeps the screen it was recorded on, and a run being recorded
  // the one it started with: a resize letterboxes them.
  const AppOptions& o = app.options();
  if (!o.replayPath.empty() || (!o.recordPath.empty() && !opening)) return false;
  int ow = 0, oh = 0, dw = 0, dh = 0, w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) return false;
  DesignSize(dw, dh);
  Screen::FitToWindow(ow, oh, dw, dh, w, h);
  if (w == g_screen.w && h == g_screen.h) return false;
  UseScreen(w, h);
  ++g_screenChanges;
  return true;
}

void RenderSystem::Impl::CloseWindow() {
  if (g_live.window == window) g_live = LiveWindow{};
  if (frameLog) std::fclose(frameLog);
  frameLog = nullptr;
  painter.reset();
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  renderer = nullptr;
  window = nullptr;
  if (pump) pump->Detach(*this);
  pump = nullptr;
#ifdef __EMSCRIPTEN__
  emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
#endif
  if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video = false;
  // Smooth scaling is the window's; offscreen frames drawn later in this
  // process must not depend on a window having been open.
  SDL_ResetHint(SDL_HINT_RENDER_SCALE_QUALITY);
}

void RenderSystem::Start(Engine& app) {
  g_screen = InitialScreen();
  // A replay keeps clear of what the recorded run's notch hid.
  const int* in = app.options().replayInsets;
  g_insets = ScreenInsets{float(in[0]), float(in[1]), float(in[2]), float(in[3])};
  ++g_screenChanges;
  impl_->worldPass = AddDrawPass(0, WorldPass);
  impl_->guiPass = AddDrawPass(150, GuiPass);
  g_live = LiveWindow{};
  g_live.wish = app.options().fullscreen;
  if (!app.headless() && !impl_->OpenWindow(app)) impl_->CloseWindow();
  if (impl_->window) {
    g_live.window = impl_->window;
    g_live.renderer = impl_->renderer;
    g_live.windowedW = app.options().windowWidth;
    g_live.windowedH = app.options().windowHeight;
    SDL_GetWindowPosition(impl_->window, &g_live.windowedX, &g_live.windowedY);
    // The window's events are read by the input layer, which tells this one of the window's changes.
    if ((impl_->pump = app.System<EventPump>())) impl_->pump->Attach(*impl_);
  }
}

void RenderSystem::Shutdown(Engine&) {
  RemoveDrawPass(impl_->worldPass);
  RemoveDrawPass(impl_->guiPass);
  impl_->CloseWindow();
  g_screen = ScreenState{};
  g_insets = ScreenInsets{};
}

void RenderSystem::Render(Engine& app) {
  Impl& m = *impl_;
  if (!m.painter) return;
  m.FitView(app);
  sdl::FrameList& next = m.frames[m.shownFrame ^ 1];
  next.Begin(ClearColour());
  DrawFrame(next);
  // A texture freed with a scene could be replaced by another at the same
  // address, so a new scene always draws.
  const std::string& scene = app.world().activeSceneName();
  const bool same = m.onScreen && scene == m.shownScene && next == m.frames[m.shownFrame];
  if (!same) {
    next.PlayOnto(*m.painter);
    SDL_RenderPresent(m.renderer);
    m.shownFrame ^= 1;
    m.onScreen = true;
    m.shownScene = scene;
    ++m.presented;
  }  // else nothing on screen moved: the picture stands
  if (m.frameLog) {
    // frame start, presented (seconds), step, alpha, the camera's drawn x in
    // design pixels, drawn or not: what tools/perf/window_pacing.py reads.
    Camera* cam = Camera::Main();
    float camX = cam && cam->object() ? cam->object()->position().x * cam->pixelsPerUnit() : 0;
    double shown = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(m.frameLog, "%.6f %.6f %llu %.4f %.3f %d\n", app.frameStartTime(), shown,
                 static_cast<unsigned long long>(Time::frameCount()), app.drawAlpha(), camX, same ? 0 : 1);
  }
}

int RenderSystem::DisplayRate(Engine&) {
  if (!impl_->window) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(impl_->window, &mode) != 0) return 0;
  return mode.refresh_rate;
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
  // Textures made for this target take the scaling of the hint: an open
  // window's smooth scaling must not change a screenshot, so a window run's
  // picture is the one its headless replay draws.
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY);
  std::string windowScaling = hint ? hint : "";
  if (hint) SDL_ResetHint(SDL_HINT_RENDER_SCALE_QUALITY);
  impl_->painter->Clear(ClearColour());
  RenderSystem::DrawFrame(*impl_->painter);
  SDL_RenderFlush(impl_->renderer);
  if (hint) SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, windowScaling.c_str());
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

bool RenderSystem::Screenshot(Engine&, const std::string& path) {
  OffscreenFrame frame(Screen::width(), Screen::height());
  return frame.Draw() && frame.SavePng(path);
}

std::optional<Vec2> RenderSystem::ScreenPointOf(Engine&, SceneObject* o) {
  if (!o || !o->Get<SpriteRenderer>()) return std::nullopt;
  Camera* cam = Camera::Main();
  if (!cam) return std::nullopt;
  return cam->WorldToPixel(o->position());
}

PLAT_SYSTEM(RenderSystem, SystemOrder::Render);

}  // namespace plat
