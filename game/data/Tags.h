#pragma once

// The tags and layer names the game tests. Scene files and the map builder
// (tools/maps/props.py, checked against this file by maps.tags_match) write
// the same strings; they are data, so never rename one here alone.
namespace Tags {

inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kMainCamera = "MainCamera";

// Props the character meets.
inline constexpr const char* kDead = "dead";  // a hazard: touching it kills
inline constexpr const char* kCarrot = "carrot";
inline constexpr const char* kCup = "cup";
inline constexpr const char* kSpring = "Spring";
inline constexpr const char* kCheckPoint = "checkPoint";
inline constexpr const char* kFinish = "finish";

// Slopes: the surface (down or level run-out), the trigger where a slope
// begins (down or up) and the one where it ends.
inline constexpr const char* kSlopeDown = "docxuong";
inline constexpr const char* kSlopeFlat = "docngang";
inline constexpr const char* kSlopeDownBegin = "dongxuongbegin";
inline constexpr const char* kSlopeUpBegin = "doclenbegin";
inline constexpr const char* kSlopeEnd = "hetdoc";

}  // namespace Tags

// Layer names, as listed in assets/project.json.
namespace Layers {

inline constexpr const char* kUI = "UI";
inline constexpr const char* kGround = "Ground";
inline constexpr const char* kBridge = "caugo";  // bridge planks
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kProps = "Props";

}  // namespace Layers
