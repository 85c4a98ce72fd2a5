/*
 * Runs coroutines and delayed named calls on behalf of components. An awaiter stamps the
 * coroutine's promise with a wake time and the current frame; Update resumes those that are due
 * and then makes the due calls. Start takes the handle out of its Routine, so from then on the
 * scheduler must destroy it. Stopping and cancelling only mark entries, which Update erases after
 * its loops. Entries hold plain owner pointers, so Forget must run before a component goes away.
 */
#include "platform/scene/Routine.h"

#include <algorithm>

#include "platform/scene/Component.h"
#include "platform/time/Time.h"

namespace plat {

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wakeAt = Time::timePrecise() + double(seconds > 0 ? seconds : 0);
  h.promise().suspendedFrame = Time::frameCount();
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wakeAt = Time::timePrecise();
  h.promise().suspendedFrame = Time::frameCount();
}

Scheduler& Scheduler::Get() {
  static Scheduler s;
  return s;
}

void Scheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  h.promise().suspendedFrame = Time::frameCount();
  // A routine that never waits finishes here and is never listed.
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  routines_.push_back({owner, h, ++seq_});
}

void Scheduler::CallLater(Component* owner, const std::string& op, float delay, float interval) {
  timed_.push_back({owner, op, Time::timePrecise() + double(delay > 0 ? delay : 0), interval});
}

void Scheduler::CancelCalls(Component* owner, const std::string& op) {
  for (auto& t : timed_)
    if (t.owner == owner && (op.empty() || t.op == op)) t.dead = true;
}

bool Scheduler::IsCalling(Component* owner, const std::string& op) const {
  return std::any_of(timed_.begin(), timed_.end(),
                     [&](const Timed& t) { return !t.dead && t.owner == owner && (op.empty() || t.op == op); });
}

void Scheduler::StopRoutines(Component* owner) {
  for (auto& r : routines_)
    if (r.owner == owner && r.h) {
      r.h.destroy();
      r.h = {};
    }
}

size_t Scheduler::RoutineCount(Component* owner) const {
  return size_t(std::count_if(routines_.begin(), routines_.end(),
                              [&](const Running& r) { return r.h && r.owner == owner; }));
}

void Scheduler::Forget(Component* owner) {
  StopRoutines(owner);
  CancelCalls(owner);
}

void Scheduler::Clear() {
  for (auto& r : routines_)
    if (r.h) r.h.destroy();
  routines_.clear();
  timed_.clear();
}

void Scheduler::Update() {
  const double now = Time::timePrecise();
  const uint64_t frame = Time::frameCount();
  // Index loops: a resumed routine or a called operation may start more.
  for (size_t i = 0; i < routines_.size(); ++i) {
    Routine::Handle h = routines_[i].h;
    // A wait begun in frame 10 resumes in frame 11 at the earliest, even if its wake time has
    // already passed.
    if (!h || h.promise().suspendedFrame >= frame || h.promise().wakeAt > now) continue;
    h.resume();
    if (h.done()) {
      // The entry may have moved if the routine started others.
      for (auto& r : routines_)
        if (r.h == h) r.h = {};
      h.destroy();
    }
  }
  std::erase_if(routines_, [](const Running& r) { return !r.h; });

  // Fixed before the loop, so calls added by an operation wait for the next Update.
  const size_t count = timed_.size();
  for (size_t i = 0; i < count; ++i) {
    if (timed_[i].dead || timed_[i].nextAt > now) continue;
    Component* owner = timed_[i].owner;
    // Copied because the operation may add calls and move the entries.
    std::string op = timed_[i].op;
    // Stepping from the due time avoids drift: due at 2.0 with interval 0.5 but run at 2.1, the
    // next is at 2.5. Done before the call so the operation can cancel its own repeat.
    if (timed_[i].interval > 0)
      timed_[i].nextAt += double(timed_[i].interval);
    else
      timed_[i].dead = true;
    owner->CallOperation(op);
  }
  std::erase_if(timed_, [](const Timed& t) { return t.dead; });
}

}  // namespace plat
