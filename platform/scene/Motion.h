#pragma once

namespace plat {

// The player's wish for less movement on screen (reduced motion). What only
// decorates then cuts or fades instead of moving: animation clips marked as
// flourishes (AnimationClip::flourish) and scale tweens. Off in every new app.
class Motion {
 public:
  static bool Reduced();
  static void SetReduced(bool on);
};

}  // namespace plat
