#pragma once

// How the character runs and jumps. The player's controller moves by these,
// and the bots' run model predicts with the same numbers, so a change here
// changes both together.
namespace RunTuning {

// Speeds to the right, world units per second.
inline constexpr float kRunSpeed = 5;
inline constexpr float kSprintSpeed = 10;

// Upward speeds set at once, world units per second: the A key's jump, the
// jump button's, and a spring's throw.
inline constexpr float kKeyJumpVelocity = 13.5f;
inline constexpr float kJumpVelocity = 12;
inline constexpr float kSpringVelocity = 40;

// Radii around the ground-check point: the ground test, how near a bridge
// the A key and the jump button still jump, and the bridge test of the slide.
inline constexpr float kGroundRadius = 0.3f;
inline constexpr float kKeyJumpBridgeRadius = 0.3f;
inline constexpr float kJumpBridgeRadius = 0.2f;
inline constexpr float kCheckGroundRadius = 0.1f;

// The steepest slope, degrees, and its tangent.
inline constexpr float kSlopeAngle = 28;
inline constexpr float kSlopeTan = 0.5317f;

}  // namespace RunTuning
