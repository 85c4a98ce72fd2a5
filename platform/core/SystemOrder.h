#pragma once

namespace plat::SystemOrder {

// The order in which every App runs its engine systems, in each phase of a
// frame (events, Simulate, LateUpdate, Render): lower first. This table is
// the one place that decides it; each system registers with its entry.
//
//   EventPump    pumps the window's events into the input layer, its changes to the window
//   AdInputGuard an open interstitial swallows pointer input before the UI sees it
//   UI           pointer hits on buttons, before the physics step
//   Physics      fixed steps and contact calls
//   Animation    after the frame calls, so animations win over game code
//   Audio        sources synced after the animations that may start them
//   Ads          ad events delivered last in the frame's logic
//   Net          answers of HTTP requests handed to their callers
//   PrefsNotice  tells the player once when progress cannot be saved
//   Render       draws what the frame left
inline constexpr int EventPump = 0;
inline constexpr int AdInputGuard = 10;
inline constexpr int UI = 50;
inline constexpr int Physics = 100;
inline constexpr int Animation = 600;
inline constexpr int Audio = 700;
inline constexpr int Ads = 800;
inline constexpr int Net = 805;
inline constexpr int PrefsNotice = 810;
inline constexpr int Render = 900;

}  // namespace plat::SystemOrder
