#pragma once
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimatorController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

// Plays the states of an animator controller on its object and descendants.
// The animation system advances it once a frame after the frame calls,
// routines and tweens, on scaled game time (so it stands still at time scale
// 0) unless `unscaledTime` is set. Switching the component off freezes it:
// it neither advances nor applies; switched on again it goes on from where it
// stood. Hiding its object does the same.
class Animator : public Component {
 public:
  AnimatorController* controller = nullptr;
  bool unscaledTime = false;

  static void Reflect(ClassBuilder<Animator>& c);

  void OnCreate() override;

  // Restarts the named state from its beginning (also while switched off: it
  // then starts there when switched on). Unknown names log one line.
  void Play(const std::string& state);
  // Boolean parameters of the controller; unknown names log one line.
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;

  // Empty without a controller.
  const std::string& currentState() const;
  // Time in the current state over its clip's length; counts on past 1 in a
  // looping clip (2.5 = half way through the third pass), stops at 1 otherwise.
  float normalizedTime() const;
  // Seconds into the current pass of the current state's clip.
  float stateTime() const { return time_; }
  // Index of the current state in the controller; -1 without one.
  int currentStateIndex() const;
  // Shows a state's pose `seconds` into its clip (wrapped for a looping clip)
  // at once, with no transition and no event: a look copied from another
  // animator. Out-of-range states are ignored.
  void ShowPose(int state, float seconds);

  // Engine side, called by the animation system for an active, enabled
  // animator: evaluates at most one transition, advances by `delta` seconds,
  // applies the pose, then calls the operations of the events it passed on
  // this object. When an event restarts the animator or destroys its object,
  // the frame's remaining events are dropped.
  void Update(float delta);

 private:
  // Starts the default state when the controller is new or was swapped.
  bool EnsureBound();
  void Enter(int state);
  bool TakeTransition();
  void Advance(float delta);
  void Apply();
  void LogOnce(const std::string& key, const std::string& line) const;

  const AnimatorController* bound_ = nullptr;
  std::vector<char> params_;
  int state_ = -1;
  float time_ = 0;
  int loops_ = 0;
  bool fresh_ = true;   // not advanced yet: events at time 0 are still due
  bool ended_ = false;  // a non-looping clip reached its end and holds it
  unsigned generation_ = 0;
  std::vector<const AnimEvent*> fired_;
  // The objects the current clip's tracks drive, found by path once per clip
  // and again only after the hierarchy changed anywhere.
  std::vector<SceneObject*> targets_;
  const AnimationClip* targetsClip_ = nullptr;
  uint64_t targetsVersion_ = 0;
  mutable std::set<std::string> logged_;
};

}  // namespace plat
