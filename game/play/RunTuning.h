#pragma once

// How the character runs and jumps. The player's controller moves by these,
// and the bots' run model predicts with the same numbers, so a change here
// changes both together.
namespace RunTuning {

// Speeds to the right, world units per second.
inline constexpr float kRunSpeed = 5;
inline constexpr float kSprintSpeed = 10;

// A jump: how near a bridge it still lifts off when not on the ground, and
// the upward speed it sets at once. The keyboard jump and the on-screen
// `Jump` are one jump with two sets.
struct JumpStrength {
  float bridgeRadius;
  float velocity;
};
inline constexpr JumpStrength kKeyboardJump{0.3f, 13.5f};
inline constexpr JumpStrength kJump{0.2f, 12};

// A spring's throw, world units per second upwards.
inline constexpr float kSpringVelocity = 40;

// Radii around the ground-check point: the ground test and the bridge test
// of the slide.
inline constexpr float kGroundRadius = 0.3f;
inline constexpr float kCheckGroundRadius = 0.1f;

// The steepest slope, degrees, and its tangent.
inline constexpr float kSlopeAngle = 28;
inline constexpr float kSlopeTan = 0.5317f;

}  // namespace RunTuning
