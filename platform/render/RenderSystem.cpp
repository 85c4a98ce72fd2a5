#include "platform/render/RenderSystem.h"

#include <SDL_image.h>

#include <algorithm>

#include "platform/core/Log.h"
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
  int worldPass = 0, guiPass = 0;

  bool OpenWindow(App& app);
  void CloseWindow();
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
  if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video = false;
  // Smooth scaling is the window's; offscreen frames drawn later in this
  // process must not depend on a window having been open.
  SDL_ResetHint(SDL_HINT_RENDER_SCALE_QUALITY);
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

bool OffscreenFrame::SavePng(const std::string& path) {
  if (!ok()) return false;
  sdl::EnsureImage();
  bool saved = IMG_SavePNG(impl_->surface, path.c_str()) == 0;
  if (!saved) Log::Write("Could not write the screenshot " + path + ": " + IMG_GetError());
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

PLAT_SYSTEM(RenderSystem, SystemOrder::Render);

}  // namespace plat
