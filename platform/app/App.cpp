#include "platform/app/App.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/app/Driver.h"
#include "platform/app/StopSignal.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputRecording.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Screen.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Motion.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Routine.h"
#include "platform/scene/StepMotion.h"
#include "platform/scene/Tween.h"
#include "platform/scene/World.h"
#include "platform/text/Catalog.h"
#include "platform/time/StepClock.h"
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIRoomy.h"

#ifndef MD_SOURCE_ASSETS
#define MD_SOURCE_ASSETS "assets"
#endif

namespace plat {
namespace {

App* g_app = nullptr;
constexpr float kStep = float(StepClock::kStep);

// Throwaway stores live in a run folder of their own in the temporary
// directory. The run holds a lock on it while it lives; a folder nobody
// locks was left by a killed run and is swept by the next start. The age
// keeps a folder another start has just made (and not yet locked) safe.
constexpr const char* kRunFolderPrefix = "meadowdash-run-";
constexpr int kStaleRunFolderSeconds = 10;

std::string TempRoot() {
  const char* t = std::getenv("TMPDIR");
  return t && t[0] == '/' ? t : "/tmp";
}

void SweepRunFolders(const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kRunFolderPrefix, 0) != 0) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (std::time(nullptr) - st.st_mtime < kStaleRunFolderSeconds) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code rm;
      fs::remove_all(it->path(), rm);
      if (rm) Log::Write("Could not remove the old run folder " + it->path().string() + ": " + rm.message());
    }
    ::close(fd);
  }
}

// The steady clock does not jump when the system time is changed, so differences between two
// readings are real elapsed time.
double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// A requested folder wins, then MD_ASSETS, both taken without looking inside. Next come the
// folders near the binary, accepted if they hold project.json: for /opt/game/bin/app these are
// /opt/game/bin/assets and then /opt/game/assets. If the link to the binary cannot be read, the
// compiled-in path is used.
std::string FindAssetsDir(const std::string& requested) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!requested.empty()) return requested;
  if (const char* env = std::getenv("MD_ASSETS"); env && *env) return env;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path p : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
      if (fs::is_regular_file(p / "project.json", ec)) return p.string();
  }
  return MD_SOURCE_ASSETS;
}

App::App(AppOptions options) : options_(std::move(options)) {
  g_app = this;
  SetCurrent(this);
  // Each run starts as a fresh process would, also inside one test process.
  Registry::Get().ResetStatics();
  Time::Reset();
  Catalog::Reset();
  Motion::SetReduced(false);
  Roomy::Reset();
  Roomy::SetDevice(options_.roomy);
  if (options_.touch) InputDevice::Reset(InputKind::Touch);
  Input::Reset();
  Scheduler::Get().Clear();
  Tweens::Get().Clear();
  Log::ClearCapture();
  if (!options_.logPath.empty() && !Log::OpenFile(options_.logPath)) {
    const int err = errno;
    Log::Write("Could not open log file " + options_.logPath + ": " + std::strerror(err));
  }
  seed_ = options_.seeded ? options_.seed : uint64_t(NowSeconds() * 1e6);
  Random::Seed(seed_);

  AssetLibrary::Get().SetRoot(FindAssetsDir(options_.assetsDir));

  std::string prefsPath = options_.prefsPath;
  if (prefsPath.empty() && options_.tempPrefs) {
    const std::string root = TempRoot();
    SweepRunFolders(root);
    std::string tmpl = root + "/" + kRunFolderPrefix + "XXXXXX";
    if (char* d = mkdtemp(tmpl.data())) {
      tempDir_ = d;
      tempDirLock_ = ::open(d, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (tempDirLock_ >= 0) ::flock(tempDirLock_, LOCK_EX);
      prefsPath = tempDir_ + "/prefs.db";
    } else {
      // Never the player's store: this run's changes were to be thrown away.
      Log::Write("Could not make a run folder in " + root + ": " + std::strerror(errno) +
                 "; the run's store is kept in memory");
      prefsPath = ":memory:";
    }
  }
  if (prefsPath.empty()) prefsPath = PreferenceStore::DefaultPath();
  prefs_ = std::make_unique<PreferenceStore>(prefsPath);
  Prefs::Use(prefs_.get());

  world_ = std::make_unique<World>();
  World::SetCurrent(world_.get());
  world_->onObjectDestroyed.push_back([](SceneObject* o) { Tweens::Get().Forget(o); });

  JsonParseResult pr = ParseJsonFile(AssetLibrary::Get().PathOf("project.json"));
  if (pr.ok) {
    project_ = pr.value;
    ProjectSettings& s = world_->settings();
    if (project_["scenes"].IsArray()) {
      s.scenes.clear();
      for (size_t i = 0; i < project_["scenes"].Count(); ++i) s.scenes.push_back(project_["scenes"][i].Text());
    }
    if (project_["layers"].IsArray()) {
      s.layers.clear();
      for (size_t i = 0; i < project_["layers"].Count(); ++i) s.layers.push_back(project_["layers"][i].Text());
    }
    if (auto w = project_["design"]["width"].AsInt()) s.designWidth = *w;
    if (auto h = project_["design"]["height"].AsInt()) s.designHeight = *h;
  } else {
    Log::Write("Could not read the project settings: " + pr.error);
  }

  // Read before the systems start: a replay keeps the timing rules of the
  // run it repeats.
  if (!options_.replayPath.empty()) {
    std::string error;
    auto r = InputRecording::Read(options_.replayPath, error);
    if (r && !r->CanReplay(error)) r.reset();
    if (r) {
      if (!r->complete)
        Log::Write(options_.replayPath + " has no end line: the recorded run was cut short, and the replay stops after "
                   "its last event, step " + std::to_string(r->endFrame));
      replay_ = std::make_unique<InputRecording>(std::move(*r));
      // Its pointer positions are on the screen it was recorded on: the replay draws and lays out there.
      options_.replayScreenWidth = replay_->screenWidth;
      options_.replayScreenHeight = replay_->screenHeight;
      for (int i = 0; i < 4; ++i) options_.replayInsets[i] = replay_->insets[size_t(i)];
      // ... and its taps pressed the UI of the layout it had.
      options_.replayRoomy = replay_->roomy;
      Roomy::Lock(replay_->roomy ? 1 : 0);
    } else {
      replayError_ = error;
      Log::Write("Could not replay the input recording: " + error);
    }
  }
  stepClock_ = std::make_unique<StepClock>();
  // Only a window draws between steps, so only it keeps the moved objects.
  StepMotion::SetTracking(!options_.headless);

  systems_ = MakeSystems();
  for (auto& s : systems_) s->Start(*this);

  if (replay_ && replay_->screenWidth > 0 &&
      (replay_->screenWidth != Screen::width() || replay_->screenHeight != Screen::height())) {
    replayError_ = options_.replayPath + " was recorded on a " + std::to_string(replay_->screenWidth) + "x" +
                   std::to_string(replay_->screenHeight) + " screen and this run's is " +
                   std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) +
                   ": its pointer positions would land elsewhere";
    Log::Write("Could not replay the input recording: " + replayError_);
    replay_.reset();
  }
  if (!options_.recordPath.empty()) StartRecording();
  firstStep_ = Time::frameCount();
}

App::~App() {
  if (recorder_) recorder_->Close(Time::frameCount());
  world_->DestroyAllNow();
  Scheduler::Get().Clear();
  Tweens::Get().Clear();
  for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) (*it)->Shutdown(*this);
  AssetLibrary::Get().Clear();
  world_.reset();
  systems_.clear();
  Prefs::Use(nullptr);
  prefs_.reset();
  if (!tempDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
    if (ec) Log::Write("Could not remove the run folder " + tempDir_ + ": " + ec.message());
  }
  if (tempDirLock_ >= 0) ::close(tempDirLock_);
  Log::OpenFile("");
  StepMotion::SetTracking(false);
  if (g_app == this) g_app = nullptr;
  if (Engine::Current() == this) SetCurrent(nullptr);
}

App* App::Current() { return g_app; }

bool App::Boot() {
  const auto& scenes = world_->settings().scenes;
  std::string first = !options_.startScene.empty() ? options_.startScene : (scenes.empty() ? "" : scenes.front());
  if (replay_ && !replay_->scene.empty()) first = replay_->scene;
  if (first.empty()) {
    Log::Write("The build lists no scenes");
    return false;
  }
  return LoadScene(first);
}

bool App::LoadScene(const std::string& name) { return world_->LoadSceneNow(name); }

namespace {
// The safe-area insets the UI keeps clear of, as a recording header has them.
std::array<int, 4> RecordedInsets() {
  const ScreenInsets in = Screen::safeInsets();
  return {int(in.left), int(in.top), int(in.right), int(in.bottom)};
}
}  // namespace

void App::StartRecording() {
  recorder_ = std::make_unique<InputRecorder>();
  // Its taps press the UI of one layout: the run keeps the one it began with.
  Roomy::Lock(Roomy::On() ? 1 : 0);
  RecordedRun run;
  run.roomy = Roomy::On();
  run.window = windowRules();
  run.screenWidth = Screen::width();
  run.screenHeight = Screen::height();
  run.insets = RecordedInsets();
  if (!recorder_->Open(options_.recordPath, seed_, options_.driver, options_.driverArgs, run)) {
    const int err = errno;
    Log::Write("Could not write the input recording " + options_.recordPath + ": " + std::strerror(err));
    recorder_.reset();
  }
}

void App::SetDriver(std::unique_ptr<Driver> driver) {
  driver_ = std::move(driver);
  if (driver_) driver_->Prepare(*this);
}

std::string App::replayScene() const { return replay_ ? replay_->scene : std::string(); }

void App::BeginTake(const std::string& scene) {
  take_.reset();
  takeWhy_.clear();
  if (replay_) return;
  takeScreen_ = Screen::changes();
  takeLayout_ = Roomy::changes();
  RecordedRun run;
  run.roomy = Roomy::On();
  run.window = windowRules();
  run.screenWidth = Screen::width();
  run.screenHeight = Screen::height();
  run.insets = RecordedInsets();
  run.scene = scene;
  // A replay opening the scene starts with nothing held.
  bool held = Input::PointerHeld();
  for (int k = 0; k < int(Key::Count) && !held; ++k) held = Input::KeyHeld(Key(k));
  if (held) takeWhy_ = "a key or the pointer was held as the run began";
  // The random source starts again from a seed of its own, which the take
  // carries, so the replay draws what this run draws.
  const uint64_t seed = uint64_t(uint32_t(Random::Range(0, 0x7fffffff))) << 31 ^ uint64_t(Random::Range(0, 0x7fffffff));
  Random::Seed(seed);
  take_ = std::make_unique<InputTake>(Time::frameCount(), seed, run);
}

void App::EndTake() {
  take_.reset();
  takeWhy_.clear();
}

std::string App::TakeText(std::string& why) const {
  if (!take_) {
    why = "no run input was kept";
    return {};
  }
  if (!takeWhy_.empty()) {
    why = takeWhy_;
    return {};
  }
  // Its pointer positions and the UI they pressed belong to one screen.
  if (Screen::changes() != takeScreen_) {
    why = "the screen changed shape during the run";
    return {};
  }
  if (Roomy::changes() != takeLayout_) {
    why = "the layout changed during the run (larger text)";
    return {};
  }
  if (take_->overflowed()) {
    why = "the run's input is too long to send";
    return {};
  }
  return take_->Text(Time::frameCount());
}

bool App::windowRules() const { return replay_ ? replay_->window : !options_.headless; }

void App::FixedStep() {
  StepMotion::BeginStep();
  if (replay_) {
    if (auto it = replay_->events.find(Time::frameCount()); it != replay_->events.end())
      for (auto& e : it->second) Input::Queue(e);
  } else if (driver_) {
    driver_->Drive(*this);
  }
  Input::Sample();
  if (recorder_) recorder_->Write(Time::frameCount(), Input::FrameEvents());
  if (take_) take_->Write(Time::frameCount(), Input::FrameEvents());
  // The foreground comes and goes as input does, so a replay pauses where
  // the recorded run did.
  for (const InputEvent& e : Input::FrameEvents()) {
    if (e.type == InputEvent::Type::AppPause || e.type == InputEvent::Type::AppResume)
      NotifyPause(e.type == InputEvent::Type::AppPause);
    else if (e.type == InputEvent::Type::FocusLost || e.type == InputEvent::Type::FocusGained)
      NotifyFocus(e.type == InputEvent::Type::FocusGained);
  }
  Time::Advance(kStep);
  World& w = *world_;
  w.RunStarts();
  for (auto& s : systems_) s->Simulate(*this, Time::deltaTime());
  w.RunFrame();
  Scheduler::Get().Update();
  Tweens::Get().Update(Time::deltaTime());
  for (auto& s : systems_) s->LateUpdate(*this, Time::deltaTime());
  w.FlushDestroyed();
  if (w.loadPending()) {
    std::string from = w.activeSceneName();
    std::string to = w.pendingLoadName();
    // A scene whose files a page is still fetching loads once they are in;
    // the scene on screen runs on meanwhile.
    if (std::string pack = AssetPacks::Awaited("scenes/" + to + ".json"); !pack.empty()) AssetPacks::WaitFor(pack);
    else if (!w.PerformPendingLoad()) SceneLoadFailed(to, from);
  }
  // Writes kept while another program holds the store are retried here.
  prefs_->Tick();
  if (driver_) driver_->Observe(*this);
  if (StopSignalReceived()) quit_ = true;
}

void App::Draw(float alpha) {
  drawAlpha_ = alpha;
  // Has to be a named local: it must stay alive until the systems have rendered.
  StepMotion::Blend between(alpha);
  for (auto& s : systems_) s->Render(*this);
}

void App::Step() {
  frameStart_ = NowSeconds();
  for (auto& s : systems_) s->PollEvents(*this);
  // What the recording says replaces what the window hears.
  if (replay_) Input::DiscardQueued();
  FixedStep();
  Draw(1);
}

void App::SceneLoadFailed(const std::string& failed, const std::string& previous) {
  // Headless there is nobody to show a way back to: the run ends and says why.
  if (options_.headless) {
    Log::Write("Stopping: the scene " + failed + " could not be opened");
    failedStatus_ = 1;
    quit_ = true;
    return;
  }
  // The scene gone back to asked for the broken one again at once (a start
  // scene that opens the menu): going back again would loop.
  if (failed == lastFailedScene_ && Time::frameCount() < fallbackFrame_ + 60) {
    Log::Write("Stopping: the scene " + failed + " could not be opened");
    failedStatus_ = 1;
    quit_ = true;
    return;
  }
  // A window never stays on an empty scene: back to where the player came
  // from, else the first scene of the build, with the reason on screen.
  std::vector<std::string> back;
  if (!previous.empty() && previous != failed) back.push_back(previous);
  const auto& scenes = world_->settings().scenes;
  if (!scenes.empty() && scenes.front() != failed && scenes.front() != previous) back.push_back(scenes.front());
  for (const std::string& name : back) {
    if (world_->LoadSceneNow(name)) {
      // Scene names are the build's own, shown as they are.
      Toast::Show(Message(N_("Could not open {0}: back to {1}")).Text(failed).Text(name), Toast::kLong);
      lastFailedScene_ = failed;
      fallbackFrame_ = Time::frameCount();
      return;
    }
  }
  Log::Write("Stopping: the scene " + failed + " could not be opened, and no scene to go back to");
  failedStatus_ = 1;
  quit_ = true;
}

void App::StepFrames(int n) {
  for (int i = 0; i < n && !quit_; ++i) Step();
}

// The two limits count differently: frames is a number of steps since firstStep_, while endFrame
// is an absolute frame count. With frames at 600 and 200 steps done, 400 are left. The cap keeps
// the result within an int and lets -1 through unchanged.
int App::StepsLeft() const {
  const uint64_t done = Time::frameCount() - firstStep_;
  long long left = -1;
  if (options_.frames >= 0) left = std::max(0LL, (long long)options_.frames - (long long)done);
  if (replay_ && options_.frames < 0)
    left = std::max(0LL, (long long)replay_->endFrame - (long long)Time::frameCount());
  return int(std::min(left, (long long)1 << 30));
}

void App::Frame() {
  const double now = NowSeconds();
  const double elapsed = lastTick_ < 0 ? StepClock::kStep : now - lastTick_;
  lastTick_ = frameStart_ = now;
  for (auto& s : systems_) s->PollEvents(*this);
  if (replay_) Input::DiscardQueued();
  int steps = stepClock_->Advance(elapsed, Time::pace());
  if (int left = StepsLeft(); left >= 0) steps = std::min(steps, left);
  for (int i = 0; i < steps && !quit_; ++i) FixedStep();
  Draw(stepClock_->alpha());
}

int App::Run() {
  if (!replayError_.empty()) return 2;
  // Set again here, so steps made between construction and Run do not count towards the frames
  // limit.
  firstStep_ = Time::frameCount();
  double fps = options_.maxFps > 0 ? options_.maxFps : 60;
  // An explicit limit wins. Otherwise the last system reporting a plausible rate decides, and 60
  // stays if none does.
  if (options_.maxFps <= 0)
    for (auto& s : systems_)
      if (int hz = s->DisplayRate(*this); hz >= 20 && hz <= 1000) fps = hz;  // else not a rate to trust
  const double frameBudget = 1.0 / fps;
  double due = -1;
  // Only 0 ends the loop, since -1 means no limit.
  while (!quit_ && StepsLeft() != 0) {
    if (options_.headless) {
      Step();
      continue;
    }
    Frame();
    // A cap on top of vsync, so a window never spins a core (a virtual
    // display has no vsync, and an idle frame presents nothing). Frames are
    // due on a fixed grid, so sleeping late once does not shift the rest.
    const double now = NowSeconds();
    // With a 20 ms budget and a frame due at 140, finishing at 145 means no sleep and the next is
    // due at 160. Finishing at 165 is more than one budget late, so the grid restarts there.
    due = due < 0 ? now : due + frameBudget;
    if (due < now - frameBudget) due = now;  // a slow frame: start the grid again
    if (due - now > 0.0005) std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
  }
  // Follows the shell convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143. This path skips
  // the screenshot and the driver's report, and the destructor closes the recording.
  if (int sig = StopSignalReceived()) {
    Log::Write("Stopped by signal " + std::to_string(sig));
    return 128 + sig;
  }
  int status = failedStatus_;
  if (!options_.screenshotPath.empty() && !Screenshot(options_.screenshotPath)) {
    Log::Write("Could not write the screenshot " + options_.screenshotPath);
    status = 1;
  }
  // A missing recorder means the file could not be opened at the start, which counts as a failure
  // just like a failed close.
  if (!options_.recordPath.empty() && (!recorder_ || !recorder_->Close(Time::frameCount()))) {
    Log::Write("The input recording " + options_.recordPath + " is incomplete: a write failed");
    status = 1;
  }
  // Asked after the messages above, so a failure to write one of them counts too. The driver gets
  // the status so far and has the last word on the exit code.
  if (Log::FileFailed()) status = 1;
  return driver_ ? driver_->Finish(*this, status) : status;
}

// Systems are asked in their order and the first one with an answer wins.
std::optional<Vec2> App::ScreenPointOf(SceneObject* o) {
  for (auto& s : systems_)
    if (auto p = s->ScreenPointOf(*this, o)) return p;
  return std::nullopt;
}

bool App::Screenshot(const std::string& path) {
  for (auto& s : systems_)
    if (s->Screenshot(*this, path)) return true;
  return false;
}

namespace {
using Listeners = std::vector<std::pair<int, std::function<void(bool)>>>;
// Walks a snapshot of ids and looks each one up again, because a listener may add or remove
// entries and so move the vector's contents. One added during the round waits for the next, and
// one removed before its turn is skipped.
void CallListeners(Listeners& listeners, bool value) {
  std::vector<int> ids;
  for (auto& [id, fn] : listeners) ids.push_back(id);
  for (int id : ids) {
    auto it = std::find_if(listeners.begin(), listeners.end(), [id](auto& l) { return l.first == id; });
    if (it == listeners.end()) continue;
    auto fn = it->second;  // the listener may remove itself
    fn(value);
  }
}
}  // namespace

void App::NotifyPause(bool paused) {
  // Copied so that a handler may change onPause while the loop runs. These handlers come before
  // the removable listeners.
  auto handlers = onPause;
  for (auto& fn : handlers) fn(paused);
  CallListeners(pauseListeners_, paused);
}

void App::NotifyFocus(bool focused) { CallListeners(focusListeners_, focused); }

int App::AddFocusListener(std::function<void(bool)> fn) {
  // Pause and focus listeners share this counter, so an id is unique across both lists: a pause
  // listener may get 1 and the next focus listener 2.
  int id = nextPauseListener_++;
  focusListeners_.emplace_back(id, std::move(fn));
  return id;
}

void App::RemoveFocusListener(int id) {
  std::erase_if(focusListeners_, [id](auto& l) { return l.first == id; });
}

int App::AddPauseListener(std::function<void(bool)> fn) {
  int id = nextPauseListener_++;
  pauseListeners_.emplace_back(id, std::move(fn));
  return id;
}

// An unknown or already removed id matches nothing and changes nothing.
void App::RemovePauseListener(int id) {
  std::erase_if(pauseListeners_, [id](auto& l) { return l.first == id; });
}

}  // namespace plat
