#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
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
#include "platform/prefs/PreferenceStore.h"

namespace plat {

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
         "  --no-audio           no mixer at all: sounds are neither decoded nor played (a check of a run:\n"
         "                       nothing in the game's state depends on them)\n"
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
         "  --roomy              lay the UI out for thumbs, as on a phone (bigger text and targets)\n"
         "  --touch              start with touch in hand, as a phone does (its words, no key caps)\n"
         "  --max-fps N          draw at most N window frames a second (default: the display's rate, else 60)\n"
         "  --record FILE        write every step's input events to FILE\n"
         "  --replay FILE        play a recording back to its end (or --frames N); its seed and driver\n"
         "                       come from the recording; exit 2 when the file is missing or broken\n"
         "  --serve-runs ...     (first) start once, then run each run sent on standard input, one a line,\n"
         "                       in a fork of this process with the options that follow (for the boards'\n"
         "                       verifier; see platform/app/RunServer.cpp)\n"
         "  --server URL         the online boards' server (http://host:port), when the settings name none\n" +
         drivers;
}

ParsedArgs ParseArgs(int argc, const char* const* argv) {
  ParsedArgs r;
  AppOptions& o = r.options;
  auto need = [&](int& i, const char* flag) -> const char* {
    if (i + 1 >= argc) {
      r.ok = false;
      r.error = std::string(flag) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  std::vector<std::string> given;  // value flags seen, so a second one is refused, not silently taken
  for (int i = 1; i < argc && r.ok; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--no-audio") o.silent = true;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--roomy") o.roomy = true;
    else if (a == "--touch") o.touch = true;
    else if (a == "--frames" || a == "--seed" || a == "--prefs" || a == "--log" || a == "--script" ||
             a == "--screenshot" || a == "--scene" || a == "--assets" || a == "--size" || a == "--record" ||
             a == "--replay" || a == "--max-fps" || a == "--server") {
      const char* v = need(i, a.c_str());
      if (!v) break;
      std::string value = v;
      if (std::find(given.begin(), given.end(), a) != given.end()) {
        r.ok = false;
        r.error = a + " is given twice";
        break;
      }
      given.push_back(a);
      if (a == "--frames") {
        auto n = ParseInt32(value);
        if (!n || *n < 0) { r.ok = false; r.error = "--frames needs a number of frames"; }
        else o.frames = *n;
      } else if (a == "--max-fps") {
        auto n = ParseInt32(value);
        if (!n || *n < 1 || *n > 1000) { r.ok = false; r.error = "--max-fps needs a number from 1 to 1000"; }
        else o.maxFps = *n;
      } else if (a == "--seed") {
        // strtoull takes "-1" as 2^64-1 and saturates past it: digits only, range checked.
        char* end = nullptr;
        errno = 0;
        unsigned long long s = std::strtoull(value.c_str(), &end, 10);
        if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || *end || errno == ERANGE) {
          r.ok = false;
          r.error = "--seed needs a whole number from 0 to 18446744073709551615";
        } else {
          o.seeded = true;
          o.seed = s;
        }
      } else if (a == "--size") {
        int w = 0, h = 0;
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
      else if (a == "--server") o.serverUrl = value;
    } else if (const DriverInfo* d = FindDriver(a)) {
      if (!o.driver.empty()) {
        r.ok = false;
        r.error = a + " cannot go with " + o.driver;
        break;
      }
      o.driver = a;
      o.driverArgs.clear();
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
  // A script plays its own input: a replay's or a driver's would be dropped.
  if (r.ok && !o.scriptPath.empty() && (!o.replayPath.empty() || !o.driver.empty())) {
    r.ok = false;
    r.error = "--script cannot go with " + (o.replayPath.empty() ? o.driver : std::string("--replay")) +
              ": a script plays its own input";
  }
  return r;
}

// A file by identity (device and inode), so other spellings of a path and
// links are caught; a path that does not exist yet is known by its
// normalised absolute form.
struct FileId {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::filesystem::path normal;
  explicit FileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      exists = true;
      dev = st.st_dev;
      ino = st.st_ino;
      return;
    }
    std::error_code ec;
    normal = std::filesystem::weakly_canonical(path, ec);
    if (ec) normal = std::filesystem::absolute(path, ec);
    normal = normal.lexically_normal();
  }
  bool operator==(const FileId& o) const {
    if (exists != o.exists) return false;
    return exists ? dev == o.dev && ino == o.ino : normal == o.normal;
  }
};

std::string PathConflict(const AppOptions& o, const std::string& defaultStore) {
  enum class Kind { Output, Input, Store };
  struct Named {
    std::string flag, path;
    Kind kind;
    FileId id;
  };
  std::vector<Named> files;
  auto add = [&](const std::string& flag, const std::string& path, Kind kind) {
    if (!path.empty()) files.push_back({flag, path, kind, FileId(path)});
  };
  add("--record", o.recordPath, Kind::Output);
  add("--screenshot", o.screenshotPath, Kind::Output);
  add("--log", o.logPath, Kind::Output);
  if (const DriverInfo* d = o.driver.empty() ? nullptr : FindDriver(o.driver))
    for (size_t i = 0; i + 1 < o.driverArgs.size(); ++i)
      if (std::find(d->outputs.begin(), d->outputs.end(), o.driverArgs[i]) != d->outputs.end())
        add(o.driverArgs[i], o.driverArgs[i + 1], Kind::Output);
  add("--replay", o.replayPath, Kind::Input);
  add("--script", o.scriptPath, Kind::Input);
  // The store with the files beside it that belong to it; the player's own
  // store is guarded even when this run uses another.
  auto addStore = [&](const std::string& flag, const std::string& base) {
    if (base.empty()) return;
    for (const std::string& b : {base, base + ".meadowdash.db"})
      for (const char* side : {"", "-wal", "-shm", "-journal"}) add(flag, b + side, Kind::Store);
  };
  addStore("--prefs", o.prefsPath);
  if (o.prefsPath.empty() || !(FileId(o.prefsPath) == FileId(defaultStore))) addStore("the player's store", defaultStore);
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = i + 1; j < files.size(); ++j) {
      const Named &a = files[i], &b = files[j];
      // Two inputs may be one file, and so may the files of two stores; an
      // output may be nothing else, and a store (rewritten, or moved aside
      // when it is not one) no input.
      if (a.kind == b.kind && a.kind != Kind::Output) continue;
      if (a.id == b.id) return a.flag + " and " + b.flag + " name the same file (" + b.path + ")";
    }
  return {};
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

int RunMain(int argc, const char* const* argv, bool thenExit) {
  if (argc >= 2 && std::string(argv[1]) == "--serve-runs") return ServeRuns(argc, argv);
  ParsedArgs args = ParseArgs(argc, argv);
  if (!args.ok) {
    std::cerr << "meadowdash: " << args.error << "\n\n" << HelpText();
    return 2;
  }
  AppOptions o = args.options;
  if (o.help) {
    std::cout << HelpText();
    return 0;
  }
  // Writing an output empties it first, and a store that is not one is moved
  // aside: an output naming an input, the store or another output would
  // destroy it, so the run refuses before anything is opened.
  if (std::string conflict = PathConflict(o, PreferenceStore::DefaultPath()); !conflict.empty()) {
    std::cerr << "meadowdash: " << conflict << "; nothing was written\n";
    return 2;
  }
  InstallStopSignalHandlers();
  if (!o.scriptPath.empty()) return RunScriptFile(o.scriptPath, o);
  if (!o.replayPath.empty()) {
    // A replay repeats a run: its seed and its driver (which then only
    // watches and reports) come from the recording.
    std::string error;
    auto rec = InputRecording::Read(o.replayPath, error);
    if (rec && !rec->CanReplay(error)) {
      error = o.replayPath + ": " + error;
      rec.reset();
    }
    if (!rec) {
      std::cerr << "meadowdash: cannot replay: " << error << "\n";
      return 2;
    }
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
  if (driver) app.SetDriver(std::move(driver));
  if (!app.Boot()) return 1;
  const int status = app.Run();
  if (thenExit) {
    // Everything the run said and wrote is out (the log flushes each line,
    // the driver closed its files); what is left is freeing memory the end
    // of the process frees anyway.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace plat
