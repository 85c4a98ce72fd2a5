#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// How a run was started: the command line's flags, or what a test asks for.
struct AppOptions {
  bool headless = false;
  bool silent = false;      // no mixer at all: sounds load as silent clips, nothing decoded (a check of a run)
  bool seeded = false;
  uint64_t seed = 0;
  std::string prefsPath;    // empty: the user's data folder
  std::string serverUrl;    // the online boards' server given on the command line (empty: the settings' or none)
  bool tempPrefs = false;   // a throwaway store (scenario scripts, tests)
  std::string logPath;
  std::string scriptPath;
  std::string screenshotPath;
  int frames = -1;          // stop after this many fixed steps (-1: run until quit)
  std::string assetsDir;    // empty: found next to the binary or in the source tree
  std::string startScene;   // open this scene instead of the first of the build
  int windowWidth = 1280;
  int windowHeight = 720;
  bool sizeGiven = false;   // --size was given (headless: the offscreen size)
  bool fullscreen = false;
  bool roomy = false;       // the UI laid out for thumbs (plat::Roomy), as on a phone
  bool touch = false;       // touch in hand from the start (plat::InputDevice), as on a phone
  int maxFps = 0;           // window frames a second at most (0: the display's rate, else 60)
  std::string recordPath;   // write every step's input events
  std::string replayPath;   // play recorded input events back
  int replayScreenWidth = 0;  // the screen the replayed run was recorded on (set by the App)
  int replayScreenHeight = 0;
  int replayInsets[4] = {0, 0, 0, 0};  // its safe-area insets, left top right bottom
  bool replayRoomy = false;  // its UI was laid out roomy
  std::string driver;       // the flag of a registered driver (app/Driver.h), or empty
  std::vector<std::string> driverArgs;
  bool help = false;

  // A headless run on a throwaway store, seeded: what tests, bots and
  // benchmarks start.
  static AppOptions Headless(std::string assets, uint64_t seed = 7) {
    AppOptions o;
    o.headless = true;
    o.tempPrefs = true;
    o.seeded = true;
    o.seed = seed;
    o.assetsDir = std::move(assets);
    return o;
  }
};

}  // namespace plat
