/*
 * Checks where the ad settings get their values: the build's own, the assets file laid over them
 * at start, and the environment for the switch that makes loads fail. The settings are static and
 * shared by the whole process, so the tests call Reset to get back to the build's values before
 * they compare. A file that cannot be used must leave the values alone and say so in the log.
 */
#include <cstdlib>

#include "tests/platform/ads/AdsFixture.h"

namespace {

using plat::AdSettings;
using AdSettingsTest = adstest::AdsTest;

TEST_F(AdSettingsTest, StartAppliesTheAssetsFileOverTheBuildValues) {
  EXPECT_EQ(AdSettings::bannerUnitId(), "ca-app-pub-1111111111111111/2222222201");
  EXPECT_EQ(AdSettings::secondNetworkKey(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(AdSettings::pluginClassName(), "org.test.meadow.amazonplugin.AmazonAds");
  // Not in the file: the build's value, the same one Reset() gives.
  const std::string fromFile = AdSettings::interstitialUnitId();
  // Drops the file's values. The interstitial id was not in the file, so it must stay the same,
  // while the banner id must change back.
  AdSettings::Reset();
  EXPECT_EQ(AdSettings::interstitialUnitId(), fromFile);
  EXPECT_NE(AdSettings::bannerUnitId(), "ca-app-pub-1111111111111111/2222222201");
  EXPECT_FALSE(AdSettings::bannerUnitId().empty());
}

TEST_F(AdSettingsTest, BadFilesLogAndKeepValues) {
  const std::string dir = MD_TEST_DATA "/ads/settings/";
  struct Case {
    const char* file;
    const char* logged;
  } cases[] = {{"broken.json", "Ad settings not used"},
               {"array.json", "is not an object"},
               {"missing.json", "Ad settings not used"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Starts each round from the build's values, so a change made by one file cannot hide in the
    // next comparison.
    AdSettings::Reset();
    const std::string banner = AdSettings::bannerUnitId(), inter = AdSettings::interstitialUnitId();
    plat::Log::ClearCapture();
    EXPECT_FALSE(AdSettings::LoadFile(dir + c.file));
    EXPECT_EQ(AdSettings::bannerUnitId(), banner);
    EXPECT_EQ(AdSettings::interstitialUnitId(), inter);
    // Exactly one line for a bad file, whether it cannot be parsed, holds the wrong kind of value
    // or is missing.
    ASSERT_EQ(plat::Log::Captured().size(), 1u);
    EXPECT_NE(plat::Log::Captured()[0].find(c.logged), std::string::npos) << plat::Log::Captured()[0];
  }
}

TEST_F(AdSettingsTest, WrongTypedMembersAreSkippedOneByOne) {
  const std::string key = AdSettings::secondNetworkKey(), banner = AdSettings::bannerUnitId();
  plat::Log::ClearCapture();
  // Returns false although one member is applied, so false does not mean that nothing changed.
  EXPECT_FALSE(AdSettings::LoadFile(MD_TEST_DATA "/ads/settings/wrong_types.json"));
  EXPECT_EQ(AdSettings::interstitialUnitId(), "ca-app-pub-3333333333333333/4444444402") << "the good member applies";
  EXPECT_EQ(AdSettings::bannerUnitId(), banner) << "a number is not an id";
  EXPECT_EQ(AdSettings::secondNetworkKey(), key) << "an empty key is not a key";
  // One line for each of the two bad members, which are named below.
  EXPECT_EQ(plat::Log::Captured().size(), 2u);
  EXPECT_TRUE(LogMentions("bannerUnitId"));
  EXPECT_TRUE(LogMentions("secondNetworkKey"));
}

// Stars replace the hidden characters one for one, so the length is kept: 32 characters become 28
// stars and "cdef". A text of four characters or fewer is hidden completely, since its last four
// would be the whole of it.
TEST(AdSettingsMask, KeepsOnlyTheLastFourCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"0123456789abcdef0123456789abcdef", "****************************cdef"},
               {"abcde", "*bcde"},
               {"abcd", "****"},
               {"ab", "**"},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(AdSettings::Mask(c.in), c.out) << c.in;
}

TEST(AdSettingsFailLoads, ComesFromTheEnvironmentOnReset) {
  struct Case {
    const char* value;
    bool fail;
  } cases[] = {{"1", true}, {"0", false}, {"yes", false}, {nullptr, false}};
  for (const Case& c : cases) {
    if (c.value) setenv("MEADOWDASH_ADS_FAIL", c.value, 1);
    else unsetenv("MEADOWDASH_ADS_FAIL");
    // Set to the opposite of the expected result, so the check passes only if Reset really reads
    // the environment.
    AdSettings::SetFailLoads(!c.fail);
    AdSettings::Reset();
    EXPECT_EQ(AdSettings::failLoads(), c.fail) << (c.value ? c.value : "unset");
  }
  // The variable and the settings outlast this test, so both are put back for the tests that
  // follow.
  unsetenv("MEADOWDASH_ADS_FAIL");
  AdSettings::Reset();
}

}  // namespace
