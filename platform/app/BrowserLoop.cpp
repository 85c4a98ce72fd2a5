#include "platform/app/BrowserLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/app/Driver.h"
#include "platform/input/InputDevice.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Screen.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIRoomy.h"
#include "platform/ui/UIText.h"

namespace plat {
namespace {

struct BrowserRun {
  std::unique_ptr<App> app;
};
BrowserRun* g_run = nullptr;

// The page's safe-area insets and the canvas's size, in CSS pixels.
struct PageInsets {
  double left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
};
PageInsets g_page;
// The page's pointer is a finger (a phone or a tablet).
bool g_coarse = false;

// A phone-sized or touch-first page lays its UI out for thumbs.
bool PhonePage(double cssWidth) { return g_coarse || (cssWidth > 0 && cssWidth < 1000); }

// The insets in screen pixels: the screen is scaled into the canvas, with
// bars only past 21:9 or 4:3, and a bar already keeps clear of a notch.
void ApplyInsets() {
  // A replay keeps the insets its recording names.
  if (!g_run->app->options().replayPath.empty()) return;
  const double w = Screen::width(), h = Screen::height();
  if (g_page.width <= 0 || g_page.height <= 0 || w <= 0 || h <= 0) return Screen::SetSafeInsets({});
  const double k = std::min(g_page.width / w, g_page.height / h);
  const double bx = (g_page.width - w * k) / 2, by = (g_page.height - h * k) / 2;
  auto px = [&](double css, double bar) { return float(std::max(0.0, css - bar) / k); };
  Screen::SetSafeInsets({px(g_page.left, bx), px(g_page.top, by), px(g_page.right, bx), px(g_page.bottom, by)});
}

void EndRun() {
  App& app = *g_run->app;
  emscripten_cancel_main_loop();
  int status = app.driver() ? app.driver()->Finish(app, 0) : 0;
  // The store closes with the App; the page learns the run is over.
  g_run->app.reset();
  EM_ASM({ if (Module.onRunEnded) Module.onRunEnded($0); }, status);
}

// One animation frame of the page: the steps real time asks for on the one
// simulation clock, then one draw, as a desktop window's frame.
void Frame() {
  App& app = *g_run->app;
  if (app.quitRequested() || app.StepsLeft() == 0) {
    EndRun();
    return;
  }
  ApplyInsets();
  app.Frame();
}

}  // namespace

int RunInBrowser(AppOptions o, std::unique_ptr<Driver> driver) {
  o.headless = false;
  o.assetsDir = "/assets";
  // The folder the page keeps in the browser's storage (see web/pre.js).
  if (o.prefsPath.empty() && !o.tempPrefs) o.prefsPath = "/persist/prefs.db";
  // A page on a phone starts with touch in hand; on a desktop with keys.
  g_coarse = EM_ASM_INT({ return window.matchMedia && matchMedia('(pointer: coarse)').matches ? 1 : 0; }) != 0;
  InputDevice::Reset(g_coarse ? InputKind::Touch : InputKind::Keys);
  o.roomy = o.roomy || PhonePage(EM_ASM_DOUBLE({ return window.innerWidth || 0; }));
  static BrowserRun run;
  g_run = &run;
  run.app = std::make_unique<App>(o);
  if (driver) run.app->SetDriver(std::move(driver));
  if (!run.app->Boot()) {
    run.app.reset();
    EM_ASM({ if (Module.onRunEnded) Module.onRunEnded(1); });
    return 1;
  }
  EM_ASM({ if (Module.onRunStarted) Module.onRunStarted(); });
  // 0: at the browser's display rate; the App measures each frame's time.
  emscripten_set_main_loop(Frame, 0, 0);
  return 0;
}

}  // namespace plat

// What the page's browser tests read of the running game: they play by touch
// and check the result, as the scenario scripts do headless.
extern "C" {

// "x y": the design-pixel point a scripted click on the object at `path`
// would press (see App::ScreenPointOf); empty when there is no such button.
EMSCRIPTEN_KEEPALIVE const char* md_point_of(const char* path) {
  static std::string out;
  out.clear();
  plat::App* app = plat::App::Current();
  if (!app) return out.c_str();
  if (plat::SceneObject* o = app->world().FindPath(path); o && o->activeInHierarchy())
    if (auto p = app->ScreenPointOf(o)) out = std::to_string(p->x) + " " + std::to_string(p->y);
  return out.c_str();
}

// The text of the UIText on the object at `path`, or empty.
EMSCRIPTEN_KEEPALIVE const char* md_text_of(const char* path) {
  static std::string out;
  out.clear();
  if (plat::App* app = plat::App::Current())
    if (plat::SceneObject* o = app->world().FindPath(path))
      if (auto* t = o->Get<plat::UIText>()) out = t->text;
  return out.c_str();
}

// A value of the running game's store (-1 when the key was never written).
EMSCRIPTEN_KEEPALIVE int md_pref(const char* key) {
  return plat::Prefs::HasKey(key) ? plat::Prefs::GetInt(key) : -1;
}

// The world x of the object at `path` (NaN when there is none): how far the
// bunny ran.
EMSCRIPTEN_KEEPALIVE double md_x_of(const char* path) {
  if (plat::App* app = plat::App::Current())
    if (plat::SceneObject* o = app->world().FindPath(path)) return o->position().x;
  return __builtin_nan("");
}

// Scaled game time: it stands still while the run is paused.
EMSCRIPTEN_KEEPALIVE double md_game_time() { return plat::Time::time(); }

// The page is out of play (its cover up for a phone held upright, or the
// page without focus): to the game that is the window losing its focus, told
// at once; coming back gives it back, and a paused run waits for the player.
EMSCRIPTEN_KEEPALIVE void md_away(int away) {
  if (plat::App* app = plat::App::Current()) app->NotifyFocus(!away);
}

// The page's env(safe-area-inset-*) and the canvas's size, in CSS pixels, at
// start and on every resize.
EMSCRIPTEN_KEEPALIVE void md_safe_area(double left, double top, double right, double bottom, double width,
                                       double height) {
  plat::g_page = {left, top, right, bottom, width, height};
  plat::Roomy::SetDevice(plat::PhonePage(width));
}

// The screen's size, "W H": what md_point_of's pixels are in.
EMSCRIPTEN_KEEPALIVE const char* md_screen() {
  static std::string out;
  out = std::to_string(plat::Screen::width()) + " " + std::to_string(plat::Screen::height());
  return out.c_str();
}

// The input in hand: 0 keys, 1 touch, 2 a controller (plat::InputKind).
EMSCRIPTEN_KEEPALIVE int md_input_kind() { return int(plat::InputDevice::Last()); }

// The page wrote an asset pack's files.
EMSCRIPTEN_KEEPALIVE void md_pack_arrived(const char* pack) { plat::AssetPacks::MarkArrived(pack ? pack : ""); }

// 1 while the UI is laid out for thumbs (plat::Roomy), else 0.
EMSCRIPTEN_KEEPALIVE int md_roomy() { return plat::Roomy::On() ? 1 : 0; }

// What the player sees of the UI now, one line each, in screen pixels:
// "B path x y w h" for a button, "T path px" for a text (the size it is drawn
// at, after any shrink to fit its box). The page's tests measure these in
// CSS pixels.
EMSCRIPTEN_KEEPALIVE const char* md_shown_ui() {
  static std::string out;
  out.clear();
  plat::App* app = plat::App::Current();
  if (!app) return out.c_str();
  const plat::Vec2 screen = plat::ui::CurrentScreen();
  for (bool worldSpace : {true, false})
    for (plat::Canvas* c : plat::ui::CanvasesInOrder(app->world(), worldSpace)) {
      auto root = plat::ui::CanvasFrame(*c, screen);
      if (!root) continue;
      plat::ui::Walk(*root, false, [&](const plat::ui::Frame& f) {
        const plat::Rect r = f.ScreenRect();
        if (r.w <= 0 || r.h <= 0) return;  // scaled to nothing: not shown
        if (auto* b = f.object->Get<plat::UIButton>(); b && b->enabled())
          out += "B " + f.object->Path() + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
                 std::to_string(r.w) + " " + std::to_string(r.h) + "\n";
        if (auto* t = f.object->Get<plat::UIText>(); t && t->enabled() && !t->text.empty() && t->color.a > 0)
          out += "T " + f.object->Path() + " " + std::to_string(t->FitIn(r.w, r.h, f.pixelScale()).px) + "\n";
      });
    }
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE int md_frame() { return int(plat::Time::frameCount()); }
// Unscaled seconds since the run started: frames of a page vary, time does not.
EMSCRIPTEN_KEEPALIVE double md_time() { return plat::Time::unscaledTime(); }
}
#endif
