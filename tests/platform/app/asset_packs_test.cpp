/*
 * Runs the app on a temporary copy of a fixture's assets and plays the part of the download: a
 * file is missing at first, a table names the pack it belongs to, then the file is laid in and the
 * pack marked as arrived. One test follows a scene load through this, the other follows music
 * clips. The pack table is static and outlives each app, so teardown empties it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/app/App.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Assets.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace fs = std::filesystem;

namespace {

// A page fetches parts of the assets after its title; until a pack is in, the
// game must neither fail on its files nor forget them.
class AssetPacksTest : public ::testing::Test {
 protected:
  // A copy of a fixture's assets, so a test can lay a pack's files in.
  std::string Copy(const char* fixture) {
    dir = fs::temp_directory_path() / ("md-packs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an aborted run under the same name would make the copy throw, as it does not
    // overwrite existing files.
    fs::remove_all(dir);
    fs::copy(fixture, dir, fs::copy_options::recursive);
    return dir.string();
  }
  void TearDown() override {
    // The app goes first, while the pack table and the files it may still use are in place.
    app.reset();
    plat::AssetPacks::Set({});
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<plat::App> app;
};

TEST_F(AssetPacksTest, ASceneLoadWaitsForItsPackWhileTheSceneOnScreenRunsOn) {
  app = mdtest::MakeApp(Copy(MD_TEST_DATA "/core"));
  ASSERT_TRUE(app->LoadScene("Plain"));
  fs::rename(dir / "scenes/Second.json", dir / "Second.json");
  plat::AssetPacks::Set({{"scenes/Second.json", "play"}, {"resources/Later.json", "play"}});
  EXPECT_EQ(plat::AssetPacks::Awaited("scenes/Second.json"), "play");
  EXPECT_EQ(plat::AssetPacks::Awaited("scenes/Plain.json"), "") << "a file of the title's";
  // This miss is needed: the last check of the test asks for the same name again, to show that the
  // failure was not remembered.
  EXPECT_FALSE(plat::Resources::LoadText("Later")) << "not there yet";

  plat::Scenes::Load("Second");
  for (int i = 0; i < 5; ++i) app->Step();
  EXPECT_FALSE(app->quitRequested()) << "waiting is no failure";
  EXPECT_EQ(app->world().activeSceneName(), "Plain");
  EXPECT_TRUE(app->world().loadPending());

  // The pack comes: its files first, then the word.
  fs::rename(dir / "Second.json", dir / "scenes/Second.json");
  std::ofstream(dir / "resources/Later.json") << "{\"later\": 1}";
  plat::AssetPacks::MarkArrived("play");
  app->Step();
  EXPECT_EQ(app->world().activeSceneName(), "Second");
  EXPECT_FALSE(app->world().loadPending());
  EXPECT_EQ(plat::AssetPacks::Awaited("scenes/Second.json"), "");
  EXPECT_TRUE(plat::Resources::LoadText("Later")) << "a load that failed before its pack came is tried again";
}

TEST_F(AssetPacksTest, MusicOnItsWayStartsWhenItsPackIsInUnlessStoppedMeanwhile) {
  app = mdtest::MakeApp(Copy(MD_TEST_DATA "/audio"));
  ASSERT_TRUE(app->LoadScene("Audio"));
  plat::AssetPacks::Set({{"audio/music/later.ogg", "level1"}, {"audio/music/other.ogg", "level2"}});
  auto* later = plat::AssetLibrary::Get().Load<plat::AudioClip>("music/later");
  auto* other = plat::AssetLibrary::Get().Load<plat::AudioClip>("music/other");
  ASSERT_TRUE(later && other) << "music on its way is a clip, not a failed load";
  EXPECT_TRUE(later->waiting());
  plat::AudioSource* music = app->world().FindPath("Music")->Get<plat::AudioSource>();
  ASSERT_TRUE(music);

  struct Case {
    const char* what;
    plat::AudioClip* clip;
    const char* pack;
    const char* file;
    bool stopFirst;
    bool plays;
  };
  for (const Case& c : {Case{"played before it came", later, "level1", "later.ogg", false, true},
                        Case{"stopped before it came", other, "level2", "other.ogg", true, false}}) {
    SCOPED_TRACE(c.what);
    music->SetClip(c.clip);
    music->Play();
    app->Step();
    EXPECT_FALSE(music->isPlaying());
    if (c.stopFirst) music->Stop();
    // The fixture's own tune serves as the content under the awaited name. copy_file throws if the
    // target exists, so the fixture must not contain later.ogg or other.ogg.
    fs::copy_file(dir / "audio/music/tune.ogg", dir / "audio/music" / c.file);
    plat::AssetPacks::MarkArrived(c.pack);
    // The clip stops waiting within MarkArrived itself; whether the source plays is checked only
    // after the next step.
    EXPECT_FALSE(c.clip->waiting());
    app->Step();
    EXPECT_EQ(music->isPlaying(), c.plays);
    // Both cases share this source, so it is silenced here; otherwise the second case could find
    // it still playing before its own pack came.
    music->Stop();
  }
}

}  // namespace
