#pragma once
#include <optional>

#include "platform/ads/AdsSystem.h"

// The game's own advertisements, which the ad stand-ins show in place of
// test ads: a skin the player does not own yet or a power-up, with its
// price, or the next map still locked, in turn. A tap on one is told back as
// its target: the shop page to open (kSkins, kPowerUps) or the maps (kMaps).
namespace HouseAds {

inline constexpr int kSkins = 0, kPowerUps = 1, kMaps = 2;

// Makes these the stand-ins' ads, from the first in turn (each scene does,
// so a replayed run shows what its recording showed).
void Install();
// The next advertisement in turn; nullopt when there is nothing left to offer.
std::optional<plat::HouseAd> Next(bool interstitial);

}  // namespace HouseAds
