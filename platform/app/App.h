#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/AppOptions.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Math.h"
#include "platform/json/Json.h"

namespace plat {

class App;
class World;
class SceneObject;
class PreferenceStore;
class Driver;
class InputRecorder;
class InputTake;
class StepClock;
struct InputRecording;


// The largest window or screenshot side: the software renderer draws wrong
// (and crashes) on surfaces much taller than this.
constexpr int kMaxScreenSide = 8192;

struct ParsedArgs {
  AppOptions options;
  bool ok = true;
  std::string error;
};
ParsedArgs ParseArgs(int argc, const char* const* argv);
// Empty, or why the run's files cannot be what they are: an output (record,
// screenshot, log) that names an input, a store or another output, or a store
// (the named one or the player's own, with the files beside it) that names an
// input. Compared by device and inode, else by normalised path.
std::string PathConflict(const AppOptions& options, const std::string& defaultStore);
std::string HelpText();

// The running game: options, world, store, systems and the frame loop.
// Exactly one exists at a time; tests make one per case.
class App final : public Engine {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  static App* Current();

  const AppOptions& options() const override { return options_; }
  World& world() override { return *world_; }
  PreferenceStore& prefs() override { return *prefs_; }
  // assets/project.json as parsed (systems read their settings from it).
  const JsonValue& project() const override { return project_; }

  // Opens the first scene of the build, as the application does at start.
  bool Boot();
  // Loads a scene now (outside the frame loop).
  bool LoadScene(const std::string& name);
  // Every mode advances the game in fixed steps of 1/60 s of unscaled time;
  // input is sampled, recorded and replayed per step.
  //
  // One display frame of exactly one step, drawn as it stands: headless
  // runs, scripts and tests step with it, in a window too.
  void Step();
  void StepFrames(int n);
  // One window frame: pumps events, runs as many steps as the real time since
  // the last frame asks for (none, one, or a few after a slow frame; a stall
  // is cut short) and draws once, between the last two steps. The window
  // loop's body, and what a host calls per animation frame.
  void Frame();
  // The main loop: until quit, or --frames steps.
  int Run();
  // Steps left under --frames or to a replay's end; -1 when there is no limit.
  int StepsLeft() const;
  // Where a window frame draws between the last step's start (0) and end (1).
  float drawAlpha() const override { return drawAlpha_; }
  // The real time (seconds, steady clock) at which the current display frame began.
  double frameStartTime() const override { return frameStart_; }
  void RequestQuit() override { quit_ = true; }
  bool quitRequested() const { return quit_; }

  std::optional<Vec2> ScreenPointOf(SceneObject* o);
  bool Screenshot(const std::string& path);

  // Hands the run to a driver (before Boot): it is prepared now, drives
  // every frame unless a recording is replayed, and reports when Run ends.
  void SetDriver(std::unique_ptr<Driver> driver);
  Driver* driver() const { return driver_.get(); }
  // A recording's input is fed in; Run stops at its end unless --frames says otherwise.
  bool replaying() const { return replay_ != nullptr; }
  // The timing rules of a window (ads load after a delay and wait for their
  // close button) rather than of a headless run; a replay keeps the rules of
  // the run it repeats.
  bool windowRules() const override;
  // A --replay that cannot be repeated: Run returns 2 at once. Empty if fine.
  const std::string& replayError() const { return replayError_; }
  // The scene a replayed recording began with; empty: the build's first.
  std::string replayScene() const;

  // Keeps the input from the next step on in memory, as the recording of a
  // run that began by opening `scene` (called while that scene is created):
  // the online boards send it with a finish. One take at a time; a new one
  // replaces the old. Not while a recording is replayed. The random source
  // is seeded afresh (the take's seed), as a replay of the take starts it.
  void BeginTake(const std::string& scene);
  void EndTake();
  // The take so far as a recording, or empty with `why` (none kept, too
  // long, or a key or the pointer was held as it began, which a replay
  // from that scene would not know).
  std::string TakeText(std::string& why) const;

  // The random seed of this run (given, or drawn from the clock).
  uint64_t seed() const { return seed_; }

  // The application went out of sight (minimised, hidden, the background)
  // or came back.
  void NotifyPause(bool paused) override;
  std::vector<std::function<void(bool)>> onPause;
  // A pause listener that can be taken off again, for listeners that end
  // before the application (a scene's behaviour). Removing one during a
  // notification keeps it from being called later in that notification.
  int AddPauseListener(std::function<void(bool)> fn);
  void RemovePauseListener(int id);
  // The window lost or regained the keyboard focus (also when it goes out of
  // sight); removable like pause listeners.
  void NotifyFocus(bool focused) override;
  int AddFocusListener(std::function<void(bool)> fn);
  void RemoveFocusListener(int id);

 private:
  void StartRecording();
  void FixedStep();
  void Draw(float alpha);
  // A scene load asked for during a frame failed (already logged).
  void SceneLoadFailed(const std::string& failed, const std::string& previous);

  AppOptions options_;
  uint64_t takeScreen_ = 0;  // Screen::changes() when the take began
  uint64_t takeLayout_ = 0;  // Roomy::changes() when the take began
  std::string tempDir_;
  int tempDirLock_ = -1;
  std::unique_ptr<World> world_;
  std::unique_ptr<PreferenceStore> prefs_;
  JsonValue project_;
  bool quit_ = false;
  int failedStatus_ = 0;  // the exit status of a run that could not go on
  std::string lastFailedScene_;  // the last scene that failed to load, gone back from
  uint64_t fallbackFrame_ = 0;
  double lastTick_ = -1;
  double frameStart_ = 0;
  float drawAlpha_ = 1;
  uint64_t firstStep_ = 0;
  std::string replayError_;
  std::unique_ptr<StepClock> stepClock_;
  uint64_t seed_ = 0;
  std::unique_ptr<InputRecorder> recorder_;
  std::unique_ptr<InputRecording> replay_;
  std::unique_ptr<InputTake> take_;
  std::string takeWhy_;  // non-empty: the take cannot be used
  std::unique_ptr<Driver> driver_;
  std::vector<std::pair<int, std::function<void(bool)>>> pauseListeners_;
  int nextPauseListener_ = 1;
  std::vector<std::pair<int, std::function<void(bool)>>> focusListeners_;
};

// The whole program: flags, help, headless runs, scripts, the window.
// With `thenExit`, a process that ends with the run (a fork of --serve-runs)
// exits as soon as the run has said its result, without taking the game down.
int RunMain(int argc, const char* const* argv, bool thenExit = false);
// `meadowdash --serve-runs OPTIONS...`: starts once, then runs each run sent
// on standard input in a fork of itself (platform/app/RunServer.cpp).
int ServeRuns(int argc, const char* const* argv);

// Where the assets folder is for this run.
std::string FindAssetsDir(const std::string& requested);

}  // namespace plat
