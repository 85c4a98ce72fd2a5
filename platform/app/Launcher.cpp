/*
 * Turns the command line into one run of the game and its exit status. RunMain parses the
 * arguments into AppOptions, then takes the first course that applies: help, a script, or a played
 * run with an optional replay and driver. A replay fills in the options from its recording before
 * the driver is made, and the driver is attached before the App boots. Bad arguments, an unusable
 * recording or a driver that cannot be made give status 2.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/app/App.h"
#include "platform/app/BrowserLoop.h"
#include "platform/app/Driver.h"
#include "platform/app/ScriptRunner.h"
#include "platform/app/StopSignal.h"
#include "platform/core/Log.h"
#include "platform/input/InputRecording.h"
#include "platform/json/Json.h"

namespace plat {

// Option text starts after 23 characters: two blanks and a usage padded to 21, so --autoplay
// without arguments gains 11 blanks. The fixed text below is spaced by hand to the same column.
std::string HelpText() {
  std::string drivers;
  for (auto& d : Drivers()) {
    std::string usage = d.flag;
    for (auto& a : d.argNames) usage += " " + a;
    // A usage longer than the column starts its text on the next line.
    usage = usage.size() < 21 ? usage + std::string(21 - usage.size(), ' ') : usage + "\n" + std::string(23, ' ');
    drivers += "  " + usage + d.help + "\n";
  }
  return "Usage: meadowdash [options]\n"
         "  --help               show this text\n"
         "  --headless           no window and no audio device; one step of 1/60 s a frame, as fast as the CPU allows\n"
         "  --frames N           stop after N steps of 1/60 s (in a window too)\n"
         "  --seed N             seed the random source (runs repeat exactly)\n"
         "  --prefs PATH         preference store file (default: the user's data folder)\n"
         "  --log FILE           also append log lines to FILE\n"
         "  --script FILE        run a scenario script headless; exit 0 pass, 1 fail, 2 bad script\n"
         "  --screenshot FILE    after the run, write the last frame as PNG (with --frames)\n"
         "  --scene NAME         open this scene instead of the first of the build\n"
         "  --assets DIR         the assets folder\n"
         "  --size WxH           window size (default 1280x720)\n"
         "  --fullscreen         start in a full-screen window\n"
         "  --max-fps N          draw at most N window frames a second (default: the display's rate, else 60)\n"
         "  --record FILE        write every step's input events to FILE\n"
         "  --replay FILE        play a recording back to its end (or --frames N); its seed and driver\n"
         "                       come from the recording; exit 2 when the file is missing or broken\n" +
         drivers;
}

// Reads from left to right and stops at the first error. Options may be partly filled in by then,
// so a caller must check ok before using them. A repeated value option such as --frames keeps its
// last value.
ParsedArgs ParseArgs(int argc, const char* const* argv) {
  ParsedArgs r;
  AppOptions& o = r.options;
  // Takes the next argument as the flag's value and moves i onto it, so the loop's own ++i then
  // steps past it.
  auto need = [&](int& i, const char* flag) -> const char* {
    if (i + 1 >= argc) {
      r.ok = false;
      r.error = std::string(flag) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc && r.ok; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--frames" || a == "--seed" || a == "--prefs" || a == "--log" || a == "--script" ||
             a == "--screenshot" || a == "--scene" || a == "--assets" || a == "--size" || a == "--record" ||
             a == "--replay" || a == "--max-fps") {
      const char* v = need(i, a.c_str());
      if (!v) break;
      std::string value = v;
      if (a == "--frames") {
        auto n = ParseInt32(value);
        // Zero is accepted. A negative count is left to mean "not given", which RunMain tests when
        // it picks the frame for a screenshot.
        if (!n || *n < 0) { r.ok = false; r.error = "--frames needs a number of frames"; }
        else o.frames = *n;
      } else if (a == "--max-fps") {
        auto n = ParseInt32(value);
        if (!n || *n < 1 || *n > 1000) { r.ok = false; r.error = "--max-fps needs a number from 1 to 1000"; }
        else o.maxFps = *n;
      } else if (a == "--seed") {
        // strtoull leaves end at the first character it did not use, so 12x is refused at the x.
        // An empty value also leaves *end at zero, hence the separate test.
        char* end = nullptr;
        unsigned long long s = std::strtoull(value.c_str(), &end, 10);
        if (value.empty() || *end) { r.ok = false; r.error = "--seed needs a whole number"; }
        else { o.seeded = true; o.seed = s; }
      } else if (a == "--size") {
        int w = 0, h = 0;
        // Catches anything after the height: 1280x720 converts two items and passes, 1280x720p
        // converts three and is refused.
        char tail = 0;
        if (std::sscanf(value.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 160 || h < 90 || w > kMaxScreenSide ||
            h > kMaxScreenSide) {
          r.ok = false;
          r.error = "--size needs WIDTHxHEIGHT, from 160x90 to " + std::to_string(kMaxScreenSide) + "x" +
                    std::to_string(kMaxScreenSide);
        } else {
          o.windowWidth = w;
          o.windowHeight = h;
          o.sizeGiven = true;
        }
      } else if (a == "--prefs") o.prefsPath = value;
      else if (a == "--log") o.logPath = value;
      else if (a == "--script") o.scriptPath = value;
      else if (a == "--screenshot") o.screenshotPath = value;
      else if (a == "--scene") o.startScene = value;
      else if (a == "--assets") o.assetsDir = value;
      else if (a == "--record") o.recordPath = value;
      else if (a == "--replay") o.replayPath = value;
    } else if (const DriverInfo* d = FindDriver(a)) {
      if (!o.driver.empty()) {
        r.ok = false;
        r.error = a + " cannot go with " + o.driver;
        break;
      }
      o.driver = a;
      o.driverArgs.clear();
      // Takes as many arguments as the driver declares, whatever they look like; make judges them
      // later.
      for (size_t k = 0; k < d->argNames.size(); ++k) {
        if (i + 1 >= argc) {
          r.ok = false;
          r.error = a + " needs " + std::to_string(d->argNames.size()) + " values";
          break;
        }
        o.driverArgs.push_back(argv[++i]);
      }
    } else if (const DriverInfo* d = o.driver.empty() ? nullptr : FindDriver(o.driver);
               d && std::any_of(d->options.begin(), d->options.end(), [&](auto& op) { return op.first == a; })) {
      // The option must follow its driver's flag, though other options may stand between them. Its
      // name goes into driverArgs ahead of its values, so --sprint with 0 values adds just
      // --sprint.
      int values = std::find_if(d->options.begin(), d->options.end(), [&](auto& op) { return op.first == a; })->second;
      o.driverArgs.push_back(a);
      for (int k = 0; k < values && r.ok; ++k) {
        const char* v = need(i, a.c_str());
        if (v) o.driverArgs.push_back(v);
      }
    } else {
      r.ok = false;
      r.error = "unknown option " + a;
    }
  }
  return r;
}

// The same file by identity (device and inode), so other spellings of a path
// and links are caught; paths that do not exist yet are compared as written.
static bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

// A variable that is set but empty counts as unset. SDL_VIDEODRIVER counts too, since it can
// select an SDL video driver that needs no X11 or Wayland display.
static bool DisplayAvailable() {
  auto set = [](const char* v) {
    const char* e = std::getenv(v);
    return e && *e;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

int RunMain(int argc, const char* const* argv) {
  ParsedArgs args = ParseArgs(argc, argv);
  // Errors come before help, so --help beside an unknown option still returns 2.
  if (!args.ok) {
    std::cerr << "meadowdash: " << args.error << "\n\n" << HelpText();
    return 2;
  }
  AppOptions o = args.options;
  if (o.help) {
    std::cout << HelpText();
    return 0;
  }
  if (!o.recordPath.empty() && !o.replayPath.empty() && SameFile(o.recordPath, o.replayPath)) {
    // Opening the recording for writing would empty it before it is read.
    std::cerr << "meadowdash: --record and --replay name the same file (" << o.replayPath << ")\n";
    return 2;
  }
  InstallStopSignalHandlers();
  if (!o.scriptPath.empty()) return RunScriptFile(o.scriptPath, o);
  if (!o.replayPath.empty()) {
    // A replay repeats a run: its seed and its driver (which then only
    // watches and reports) come from the recording.
    std::string error;
    auto rec = InputRecording::Read(o.replayPath, error);
    // A recording that was read may still be refused here. Resetting rec sends both failures
    // through the one message below.
    if (rec && !rec->CanReplay(error)) {
      error = o.replayPath + ": " + error;
      rec.reset();
    }
    if (!rec) {
      std::cerr << "meadowdash: cannot replay: " << error << "\n";
      return 2;
    }
    // The recorded seed replaces one given with --seed, while a driver named on the command line
    // wins over the recorded one and keeps its own arguments.
    o.seeded = true;
    o.seed = rec->seed;
    if (o.prefsPath.empty()) o.tempPrefs = true;
    if (!rec->driver.empty() && o.driver.empty()) {
      o.driver = rec->driver;
      o.driverArgs = rec->driverArgs;
    }
  }
  std::unique_ptr<Driver> driver;
  if (!o.driver.empty()) {
    const DriverInfo* d = FindDriver(o.driver);
    // Stands when the flag is not registered. ParseArgs has already looked up a flag typed on the
    // command line, so that case comes from a recording.
    std::string error = "no such driver";
    if (d) driver = d->make(o.driverArgs, error);
    if (!driver) {
      std::cerr << "meadowdash: " << o.driver << ": " << error << "\n";
      return 2;
    }
    // Unless a store is named, a driven run plays on a throwaway one.
    if (o.prefsPath.empty()) o.tempPrefs = true;
  }
#ifdef __EMSCRIPTEN__
  return RunInBrowser(o, std::move(driver));
#endif
  // A screenshot is of frame 60 unless --frames says otherwise; a replay runs to its end.
  if (!o.screenshotPath.empty() && o.frames < 0 && o.replayPath.empty()) o.frames = 60;
  if (!o.headless && !DisplayAvailable()) {
    std::cerr << "meadowdash: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open.\n"
                 "Run it without a window instead, for example:\n"
                 "  build/meadowdash --headless --frames 600 --screenshot menu.png\n"
                 "  build/meadowdash --script tests/scenarios/menu_walk.mds\n"
                 "or start it under a virtual display: xvfb-run -a build/meadowdash\n";
    return 1;
  }
  App app(o);
  if (!app.replayError().empty()) {
    std::cerr << "meadowdash: cannot replay: " << app.replayError() << "\n";
    return 2;
  }
  // Has to come before Boot, because Driver::Prepare is called ahead of the first scene.
  if (driver) app.SetDriver(std::move(driver));
  if (!app.Boot()) return 1;
  return app.Run();
}

}  // namespace plat
