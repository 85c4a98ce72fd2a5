#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class UIText;
}  // namespace plat

// The small joys of a run, kept together so one switch takes them all away
// (as does the reduced-motion setting): the jolt of a death, the pop of a
// bought count, the result panel counting up and the flourish of a new best
// time. With them off everything shows at once and stands still.
namespace Juice {
bool On();
void SetOn(bool on);
}  // namespace Juice

// A pop: the object's scale jumps to `peak` and eases back to what it was,
// on unscaled time (the result panel and the shop stand on stopped time).
class Pop : public plat::Behaviour {
 public:
  float peak = 1.4f;
  float seconds = 0.3f;
  // Pops each time the object is shown (the "New best time!" note).
  bool onShow = false;

  static void Reflect(plat::ClassBuilder<Pop>& c);
  static void Start(plat::SceneObject* o, float peak = 1.4f);
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  void Begin();

 private:
  float left_ = 0;
  plat::Vec3 home_{1, 1, 1};
};

// A number or a run time ("01:05.67") that something writes into `label`
// counts up to it from zero over `seconds` instead of standing there at once.
class CountUp : public plat::Behaviour {
 public:
  plat::UIText* label = nullptr;
  float seconds = 0.8f;

  static void Reflect(plat::ClassBuilder<CountUp>& c);
  void OnFrame() override;

 private:
  std::string written_;
  double target_ = 0;
  bool clock_ = false;
  float t_ = -1;
};

// A death lands: the run stops for a blink (hit-stop) and `view` shakes.
class DeathJolt : public plat::Behaviour {
 public:
  plat::SceneObject* view = nullptr;
  float hitStop = 0.06f;
  float shake = 0.12f;  // world units
  float shakeSeconds = 0.3f;

  static void Reflect(plat::ClassBuilder<DeathJolt>& c);
  void OnFrame() override;

 private:
  bool wasDead_ = false;
  float stopLeft_ = 0, shakeLeft_ = 0;
};
