#pragma once
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace plat {

// Base of the game's behaviour classes. Adds routines and delayed calls of
// named operations on top of the component hooks.
class Behaviour : public Component {
 public:
  // Runs `routine` at once up to its first wait; it then advances between
  // frames in game time and ends with this behaviour.
  void StartRoutine(Routine routine) { Scheduler::Get().Start(this, std::move(routine)); }
  void StopAllRoutines() { Scheduler::Get().StopRoutines(this); }

  // Calls the named operation of this behaviour after `delay` seconds of game time.
  void CallLater(const std::string& op, float delay) { Scheduler::Get().CallLater(this, op, delay); }
  // Calls it after `delay`, then every `interval` seconds (at most once a frame).
  void CallRepeating(const std::string& op, float delay, float interval) {
    Scheduler::Get().CallLater(this, op, delay, interval);
  }
  void CancelCalls(const std::string& op = {}) { Scheduler::Get().CancelCalls(this, op); }
  bool IsCalling(const std::string& op = {}) const { return Scheduler::Get().IsCalling(const_cast<Behaviour*>(this), op); }
};

}  // namespace plat
