#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace plat {

class Component;

// A resumable routine owned by a behaviour: a C++ coroutine that waits in game
// time with `co_await WaitSeconds{s}` (or `co_await NextFrame{}`). It stands
// still while the time scale is 0 and ends, without running its remaining
// steps, when its owner is destroyed.
class Routine {
 public:
  struct promise_type {
    double wakeAt = 0;
    uint64_t suspendedFrame = 0;  // never resumed in the frame it waited
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { Reset(); }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  void Reset() { if (h_) h_.destroy(); h_ = {}; }
  Handle h_;
};

// Waits the given seconds of scaled game time (0 waits for the next frame).
struct WaitSeconds {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Runs routines and delayed/repeating named calls. Advanced once per frame
// after the frame calls; everything is keyed to scaled game time.
class Scheduler {
 public:
  static Scheduler& Get();

  // Starts a routine: it runs at once up to its first wait.
  void Start(Component* owner, Routine routine);
  // Calls `op` of owner after `delay` seconds; `interval` > 0 repeats it at
  // that period (at most once a frame).
  void CallLater(Component* owner, const std::string& op, float delay, float interval = -1);
  void CancelCalls(Component* owner, const std::string& op = {});
  bool IsCalling(Component* owner, const std::string& op = {}) const;
  void StopRoutines(Component* owner);
  size_t RoutineCount(Component* owner) const;
  // Ends everything owned by a component being destroyed.
  void Forget(Component* owner);
  void Clear();

  void Update();  // one frame

 private:
  struct Running { Component* owner; Routine::Handle h; uint64_t seq; };
  struct Timed { Component* owner; std::string op; double nextAt; float interval; bool dead = false; };
  std::vector<Running> routines_;
  std::vector<Timed> timed_;
  uint64_t seq_ = 0;
  bool updating_ = false;
};

}  // namespace plat
