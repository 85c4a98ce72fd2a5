#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace plat {

class SceneObject;

// The objects whose placement changed during the current fixed step, each
// with the local placement it had when the step began. A window frame draws
// them between the two placements; everything else is drawn as it stands, so
// the cost follows what moved, not the size of the scene.
//
// Objects created during a step, and objects re-parented in it, are drawn as
// they stand (their start placement is in another frame of reference).
class StepMotion {
 public:
  // Off by default: only a window run draws between steps.
  static void SetTracking(bool on);
  static bool tracking();
  // Called at the start of every fixed step: forgets the last step's list.
  static void BeginStep();
  static uint64_t step();
  static size_t movedCount();
  // True while a Blend stands: placements are the drawn ones, not the step's.
  static bool blending();

  // A drawn value that is not a placement: a texture offset, in texture
  // sizes, which wraps at whole sizes. Its owner calls this before changing
  // it; the first call in a step keeps the step's start value. The owner
  // forgets it before the value is freed.
  static void RecordOffset(Vec2* value);
  static void ForgetOffset(const Vec2* value);

  // While alive, every moved object stands at `alpha` (0 the step's start,
  // 1 its end) of the way through the last step. Placements are written
  // without marking the objects moved, and put back exactly on destruction,
  // so nothing the simulation reads changes.
  class Blend {
   public:
    explicit Blend(float alpha);
    ~Blend();
    Blend(const Blend&) = delete;
    Blend& operator=(const Blend&) = delete;

   private:
    bool applied_ = false;
  };

 private:
  friend class SceneObject;
  static void Record(SceneObject* o);
  static void Snap(SceneObject* o);
  static void Forget(SceneObject* o);
};

}  // namespace plat
