#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

// A refusal's shake: the object jiggles sideways for a moment and comes to
// rest where it was. It runs on unscaled time, so it also shakes on a
// stopped game (the game-over panel).
class Shake : public plat::Behaviour {
 public:
  static constexpr float kSeconds = 0.4f;
  static constexpr float kAmplitude = 16;  // local units: reference pixels on a canvas

  static void Reflect(plat::ClassBuilder<Shake>&) {}
  // Adds the shake to `o`, or starts its running one again from its rest place.
  static void Start(plat::SceneObject* o);
  bool running() const { return left_ > 0; }
  void OnFrame() override;
  void OnDisable() override;

 private:
  void Begin();
  void Stop();
  plat::Vec3 home_;
  float left_ = 0;
};
