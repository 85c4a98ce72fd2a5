/*
 * Starts the app once with a preference path that cannot be created and once with a usable one,
 * and checks that only the first brings up a toast.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/app/App.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Toast.h"

namespace {

// The player learns from the screen, once, that progress is not being saved.
TEST(PrefsNotice, AnUnsavableStoreIsToldOnScreenOnce) {
  std::string dir = testing::TempDir() + "/notice-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // A plain file sits where the first case needs a directory, so dir/file/prefs.db cannot be
  // opened whatever the permissions.
  std::ofstream(dir + "/file") << "x";
  struct Case {
    std::string prefs;
    bool told;
  } cases[] = {{dir + "/file/prefs.db", true}, {dir + "/prefs.db", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefs);
    plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/ads");
    o.tempPrefs = false;
    o.prefsPath = c.prefs;
    plat::App app(o);
    app.StepFrames(2);
    const std::string shown = plat::Toast::current();
    EXPECT_EQ(!shown.empty(), c.told) << shown;
    if (c.told) {
      EXPECT_NE(shown.find("cannot be saved"), std::string::npos) << shown;
    }
    // These 240 frames outlast the first toast, so any text found now would be a second notice.
    app.StepFrames(4 * 60);
    EXPECT_EQ(plat::Toast::current(), "") << "told once";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
