#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/AppOptions.h"
#include "platform/core/Math.h"
#include "platform/core/SystemOrder.h"

namespace plat {

class Engine;
class JsonValue;
class PreferenceStore;
class SceneObject;
class World;

// An engine facility driven by the frame loop (window and rendering, physics,
// audio, animation, UI, ads). Systems register themselves with PLAT_SYSTEM and
// are created, in their order, by every App.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Once, after the world, the assets folder and the store exist.
  virtual void Start(Engine&) {}
  // Once per display frame, before its steps: pump window events into the
  // input layer.
  virtual void PollEvents(Engine&) {}
  // Every fixed step, after the start pass, before the frame calls; physics
  // steps here.
  virtual void Simulate(Engine&, float scaledDelta) {}
  // Every fixed step, after frame calls, routines and tweens: animation, UI, ads.
  virtual void LateUpdate(Engine&, float scaledDelta) {}
  // Once per display frame, after its steps, with moved objects standing
  // between their last two placements (Engine::drawAlpha()). Must not change
  // anything the simulation reads.
  virtual void Render(Engine&) {}
  // Before the world is torn down.
  virtual void Shutdown(Engine&) {}
  // Frames a second of the display the window is on; 0 when unknown.
  virtual int DisplayRate(Engine&) { return 0; }
  // Screen point (pixels from the top left) of an object, for scripted clicks.
  virtual std::optional<Vec2> ScreenPointOf(Engine&, SceneObject*) { return std::nullopt; }
  // Draws the current frame offscreen and writes it as PNG.
  virtual bool Screenshot(Engine&, const std::string& path) { return false; }
};

using SystemFactory = std::function<std::unique_ptr<EngineSystem>()>;
bool RegisterSystem(int order, const char* name, SystemFactory factory);
// `order` is an entry of SystemOrder (platform/core/SystemOrder.h).
#define PLAT_SYSTEM(T, order) \
  static const bool plat_system_##T [[maybe_unused]] = ::plat::RegisterSystem(order, #T, [] { return std::make_unique<T>(); })

// Makes one of each registered system, in their order.
std::vector<std::unique_ptr<EngineSystem>> MakeSystems();

// What the systems see of the running game. The App (platform/app/) is the
// one implementation; the layers below it reach the game only through this,
// so none of them includes the App.
class Engine {
 public:
  // The running one; null between runs.
  static Engine* Current();

  virtual const AppOptions& options() const = 0;
  bool headless() const { return options().headless; }
  virtual World& world() = 0;
  virtual PreferenceStore& prefs() = 0;
  // assets/project.json as parsed (systems read their settings from it).
  virtual const JsonValue& project() const = 0;
  // The timing rules of a window rather than of a headless run (App::windowRules).
  virtual bool windowRules() const = 0;
  // Where a window frame draws between the last step's start (0) and end (1).
  virtual float drawAlpha() const = 0;
  // The real time (seconds, steady clock) at which the current display frame began.
  virtual double frameStartTime() const = 0;
  virtual void RequestQuit() = 0;
  // The application went out of sight or came back; the window lost or
  // regained the keyboard focus.
  virtual void NotifyPause(bool paused) = 0;
  virtual void NotifyFocus(bool focused) = 0;

  template <class T> T* System() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

 protected:
  Engine() = default;
  ~Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static void SetCurrent(Engine* e);

  std::vector<std::unique_ptr<EngineSystem>> systems_;
};

}  // namespace plat
