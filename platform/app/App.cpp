#include "platform/app/App.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/ads/Toast.h"
#include "platform/app/Driver.h"
#include "platform/app/StopSignal.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/input/InputRecording.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Registry.h"
#include "platform/scene/World.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"

#ifndef MD_SOURCE_ASSETS
#define MD_SOURCE_ASSETS "assets"
#endif

namespace plat {
namespace {

App* g_app = nullptr;
constexpr float kHeadlessFrame = 1.0f / 60.0f;

struct SystemEntry {
  int order;
  std::string name;
  SystemFactory factory;
};
std::vector<SystemEntry>& SystemEntries() {
  static std::vector<SystemEntry> e;
  return e;
}

double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool RegisterSystem(int order, const char* name, SystemFactory factory) {
  SystemEntries().push_back({order, name, std::move(factory)});
  return true;
}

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
  // Each run starts as a fresh process would, also inside one test process.
  Registry::Get().ResetStatics();
  Time::Reset();
  Input::Reset();
  Scheduler::Get().Clear();
  Tweens::Get().Clear();
  Log::ClearCapture();
  if (!options_.logPath.empty() && !Log::OpenFile(options_.logPath))
    Log::Write("Could not open log file " + options_.logPath);
  seed_ = options_.seeded ? options_.seed : uint64_t(NowSeconds() * 1e6);
  Random::Seed(seed_);

  AssetLibrary::Get().SetRoot(FindAssetsDir(options_.assetsDir));

  std::string prefsPath = options_.prefsPath;
  if (prefsPath.empty() && options_.tempPrefs) {
    char tmpl[] = "/tmp/meadowdash-run-XXXXXX";
    if (char* d = mkdtemp(tmpl)) {
      tempDir_ = d;
      prefsPath = tempDir_ + "/prefs.db";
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

  auto entries = SystemEntries();
  std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.order < b.order; });
  for (auto& e : entries) systems_.push_back(e.factory());
  for (auto& s : systems_) s->Start(*this);

  if (!options_.recordPath.empty()) StartRecording();
  if (!options_.replayPath.empty()) {
    std::string error;
    if (auto r = InputRecording::Read(options_.replayPath, error))
      replay_ = std::make_unique<InputRecording>(std::move(*r));
    else
      Log::Write("Could not read the input recording: " + error);
  }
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
  }
  Log::OpenFile("");
  if (g_app == this) g_app = nullptr;
}

App* App::Current() { return g_app; }

bool App::Boot() {
  const auto& scenes = world_->settings().scenes;
  std::string first = !options_.startScene.empty() ? options_.startScene : (scenes.empty() ? "" : scenes.front());
  if (first.empty()) {
    Log::Write("The build lists no scenes");
    return false;
  }
  return LoadScene(first);
}

bool App::LoadScene(const std::string& name) { return world_->LoadSceneNow(name); }

void App::StartRecording() {
  recorder_ = std::make_unique<InputRecorder>();
  if (!recorder_->Open(options_.recordPath, seed_, options_.driver, options_.driverArgs)) {
    Log::Write("Could not write the input recording " + options_.recordPath);
    recorder_.reset();
  }
}

void App::SetDriver(std::unique_ptr<Driver> driver) {
  driver_ = std::move(driver);
  if (driver_) driver_->Prepare(*this);
}

void App::Step() {
  float dt = kHeadlessFrame;
  // Driven and replayed runs step 1/60 s a frame in a window too, so they
  // play as their headless runs do.
  if (!options_.headless && !replay_ && !driver_) {
    double now = NowSeconds();
    dt = lastTick_ < 0 ? kHeadlessFrame : float(std::min(now - lastTick_, 0.1));
    lastTick_ = now;
  }
  for (auto& s : systems_) s->PollEvents(*this);
  if (replay_) {
    if (auto it = replay_->events.find(Time::frameCount()); it != replay_->events.end())
      for (auto& e : it->second) Input::Queue(e);
  } else if (driver_) {
    driver_->Drive(*this);
  }
  Input::Sample();
  if (recorder_) recorder_->Write(Time::frameCount(), Input::FrameEvents());
  Time::Advance(dt);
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
    if (!w.PerformPendingLoad()) SceneLoadFailed(to, from);
  }
  for (auto& s : systems_) s->Render(*this);
  if (driver_) driver_->Observe(*this);
  if (StopSignalReceived()) quit_ = true;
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
      Toast::Show("Could not open " + failed + ": back to " + name, Toast::kLong);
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

int App::Run() {
  int frames = 0;
  const double frameBudget = 1.0 / 60.0;
  while (!quit_ && (options_.frames < 0 || frames < options_.frames)) {
    // A replay ends with its recording, unless --frames asks for more.
    if (replay_ && options_.frames < 0 && Time::frameCount() >= replay_->endFrame) break;
    double start = NowSeconds();
    Step();
    ++frames;
    if (!options_.headless) {
      // A cap on top of vsync, so an idle menu never spins a core.
      double left = frameBudget - (NowSeconds() - start);
      if (left > 0.0005) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
  }
  if (int sig = StopSignalReceived()) {
    Log::Write("Stopped by signal " + std::to_string(sig));
    return 128 + sig;
  }
  int status = failedStatus_;
  if (!options_.screenshotPath.empty() && !Screenshot(options_.screenshotPath)) {
    Log::Write("Could not write the screenshot " + options_.screenshotPath);
    status = 1;
  }
  if (!options_.recordPath.empty() && (!recorder_ || !recorder_->Close(Time::frameCount()))) {
    Log::Write("The input recording " + options_.recordPath + " is incomplete: a write failed");
    status = 1;
  }
  if (Log::FileFailed()) status = 1;
  return driver_ ? driver_->Finish(*this, status) : status;
}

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

void App::NotifyPause(bool paused) {
  auto handlers = onPause;
  for (auto& fn : handlers) fn(paused);
  std::vector<int> ids;
  for (auto& [id, fn] : pauseListeners_) ids.push_back(id);
  for (int id : ids) {
    auto it = std::find_if(pauseListeners_.begin(), pauseListeners_.end(), [id](auto& l) { return l.first == id; });
    if (it == pauseListeners_.end()) continue;
    auto fn = it->second;  // the listener may remove itself
    fn(paused);
  }
}

int App::AddPauseListener(std::function<void(bool)> fn) {
  int id = nextPauseListener_++;
  pauseListeners_.emplace_back(id, std::move(fn));
  return id;
}

void App::RemovePauseListener(int id) {
  std::erase_if(pauseListeners_, [id](auto& l) { return l.first == id; });
}

}  // namespace plat
