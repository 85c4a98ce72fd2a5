#include "platform/app/BrowserLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/app/Driver.h"
#include "platform/core/Log.h"
#include "platform/time/Time.h"

namespace plat {
namespace {

struct BrowserRun {
  std::unique_ptr<App> app;
  long replayEnd = -1;
  int frames = 0;
};
BrowserRun* g_run = nullptr;

void EndRun() {
  App& app = *g_run->app;
  emscripten_cancel_main_loop();
  int status = app.driver() ? app.driver()->Finish(app, 0) : 0;
  // The store closes with the App; the page learns the run is over.
  g_run->app.reset();
  EM_ASM({ if (Module.onRunEnded) Module.onRunEnded($0); }, status);
}

void Frame() {
  App& app = *g_run->app;
  const AppOptions& o = app.options();
  bool over = app.quitRequested() || (o.frames >= 0 && g_run->frames >= o.frames) ||
              (app.replaying() && o.frames < 0 && long(Time::frameCount()) >= g_run->replayEnd);
  if (over) {
    EndRun();
    return;
  }
  app.Step();
  ++g_run->frames;
}

}  // namespace

int RunInBrowser(AppOptions o, std::unique_ptr<Driver> driver, long replayEndFrame) {
  o.headless = false;
  o.assetsDir = "/assets";
  // The folder the page keeps in the browser's storage (see web/pre.js).
  if (o.prefsPath.empty() && !o.tempPrefs) o.prefsPath = "/persist/prefs.db";
  static BrowserRun run;
  g_run = &run;
  run.replayEnd = replayEndFrame;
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
#endif
