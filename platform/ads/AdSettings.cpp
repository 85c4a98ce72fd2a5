/*
 * Holds one process-wide set of ad settings and lets a JSON file override its four strings. The
 * set is built on first use from the build's macros and one environment variable. Getters that
 * return references point into it, so text read through an old reference changes after Reset or
 * LoadFile.
 */
#include "platform/ads/AdSettings.h"

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/json/Json.h"

#ifndef MD_AD_BANNER_ID
#define MD_AD_BANNER_ID "ca-app-pub-0000000000000000/0000000001"
#endif
#ifndef MD_AD_INTERSTITIAL_ID
#define MD_AD_INTERSTITIAL_ID "ca-app-pub-0000000000000000/0000000002"
#endif
#ifndef MD_AD_SECOND_NETWORK_KEY
#define MD_AD_SECOND_NETWORK_KEY "00000000000000000000000000000000"
#endif
#ifndef MD_AD_PLUGIN_PACKAGE
#define MD_AD_PLUGIN_PACKAGE "com.example.meadowdash"
#endif

namespace plat {
namespace {

struct Values {
  std::string banner = MD_AD_BANNER_ID;
  std::string interstitial = MD_AD_INTERSTITIAL_ID;
  std::string key = MD_AD_SECOND_NETWORK_KEY;
  std::string package = MD_AD_PLUGIN_PACKAGE;
  bool failLoads = false;
};

bool FailFromEnvironment() {
  const char* v = std::getenv("MEADOWDASH_ADS_FAIL");
  // Exactly "1" turns failures on; "true" or an unset variable does not.
  return v && std::string(v) == "1";
}

Values& V() {
  static Values v = [] {
    Values d;
    d.failLoads = FailFromEnvironment();
    return d;
  }();
  return v;
}

}  // namespace

const std::string& AdSettings::bannerUnitId() { return V().banner; }
const std::string& AdSettings::interstitialUnitId() { return V().interstitial; }
const std::string& AdSettings::secondNetworkKey() { return V().key; }
const std::string& AdSettings::pluginPackage() { return V().package; }
std::string AdSettings::pluginClassName() { return V().package + ".amazonplugin.AmazonAds"; }
bool AdSettings::failLoads() { return V().failLoads; }
void AdSettings::SetFailLoads(bool fail) { V().failLoads = fail; }

void AdSettings::Reset() {
  V() = Values{};
  // The fresh values start with failLoads off, so a choice made through SetFailLoads is lost here
  // and the environment is read again.
  V().failLoads = FailFromEnvironment();
}

bool AdSettings::LoadFile(const std::string& path) {
  JsonParseResult pr = ParseJsonFile(path);
  if (!pr.ok) {
    Log::Write("Ad settings not used: " + pr.error);
    return false;
  }
  if (!pr.value.IsObject()) {
    Log::Write("Ad settings not used: " + path + " is not an object");
    return false;
  }
  struct Member {
    const char* name;
    std::string* target;
  };
  Values& v = V();
  // These point into the live settings: an accepted member takes effect at once and stays even if
  // a later one is rejected.
  const Member members[] = {{"bannerUnitId", &v.banner},
                            {"interstitialUnitId", &v.interstitial},
                            {"secondNetworkKey", &v.key},
                            {"pluginPackage", &v.package}};
  bool allUsed = true;
  for (const Member& m : members) {
    // An absent member is no error; an empty object changes nothing and returns true.
    if (!pr.value.Has(m.name)) continue;
    std::optional<std::string> text = pr.value[m.name].AsString();
    if (!text || text->empty()) {
      // The value itself is not echoed: it may be the key.
      Log::Write(std::string("Ad setting ") + m.name + " in " + path +
                 " is not a non-empty string; kept the previous value");
      allUsed = false;
      continue;
    }
    *m.target = *text;
  }
  return allUsed;
}

std::string AdSettings::Mask(const std::string& secret) {
  if (secret.size() <= 4) return std::string(secret.size(), '*');
  // Eight characters such as "abcdefgh" become "****efgh", so the length stays visible.
  return std::string(secret.size() - 4, '*') + secret.substr(secret.size() - 4);
}

}  // namespace plat
