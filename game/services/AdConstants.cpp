/*
 * Forwards each unit request to the build's ad settings and keeps no copy of the answer.
 */
#include "game/services/AdConstants.h"

#include "platform/ads/AdSettings.h"

const std::string AdConstants::adMobInterstitialAmazon;

const std::string& AdConstants::adMobBannerAndroid() { return plat::AdSettings::bannerUnitId(); }
const std::string& AdConstants::adMobInterstitial() { return plat::AdSettings::interstitialUnitId(); }
